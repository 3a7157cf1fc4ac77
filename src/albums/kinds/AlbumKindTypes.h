// The registration of the album kinds, the picture, the grid and the target node types: the
// "Albarix" group of the program's node types.
#pragma once

namespace publishing {

// Registers one prototype each of the photo album, the photo story, the image wall, the
// picture, the grid, the photo item, the publish target, the video album, the media channel,
// the Media RSS album and the project properties, in this order, in the group "Albarix";
// answers how many were registered (0 without a registry). The slide show and the album menu
// are not registered.
int RegisterAlbumKinds();

} // namespace publishing

// The layout modes of a box list; the list keeps one renderer per mode and cross-fades
// between them.
#pragma once

enum EKivo_RenderMode : int {
    EKIVO_DEFAULT = 0,
    EKIVO_STANDARD_LIST = 1,
    EKIVO_SORTED_LIST = 2,
    EKIVO_PREVIEW_LIST = 3,
};

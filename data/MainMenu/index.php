<?php
// The start page of a publication: lists the album folders beside it, each with the title and
// picture count of its "menu_entry.xml" and its "preview.jpg".
//
// Folder names and titles come from the server's disk and are printed only escaped; the
// entries are read with a size limit and without an XML library, which many hosts lack.

const MENU_ENTRY = 'menu_entry.xml';
const PREVIEW = 'preview.jpg';
const MAX_ENTRY_BYTES = 65536;

function html(string $text): string
{
    return htmlspecialchars($text, ENT_QUOTES | ENT_SUBSTITUTE | ENT_HTML5, 'UTF-8');
}

// The value of one attribute of the MENUENTRY element, entities decoded; null when absent.
function entry_attribute(string $xml, string $name): ?string
{
    if (!preg_match('/<MENUENTRY\b([^>]*)>/s', $xml, $tag)) {
        return null;
    }
    if (!preg_match('/\s' . preg_quote($name, '/') . '\s*=\s*("([^"]*)"|\'([^\']*)\')/s', $tag[1], $m)) {
        return null;
    }
    $value = $m[2] !== '' ? $m[2] : ($m[3] ?? '');
    return html_entity_decode($value, ENT_QUOTES | ENT_XML1 | ENT_SUBSTITUTE, 'UTF-8');
}

// One entry per folder beside this page that holds a readable menu entry, sorted by title.
function read_albums(string $root): array
{
    $albums = [];
    $names = @scandir($root);
    if ($names === false) {
        return $albums;
    }
    foreach ($names as $name) {
        if ($name === '' || $name[0] === '.') {
            continue;
        }
        $folder = $root . DIRECTORY_SEPARATOR . $name;
        $entry = $folder . DIRECTORY_SEPARATOR . MENU_ENTRY;
        if (!is_dir($folder) || !is_file($entry)) {
            continue;
        }
        $xml = @file_get_contents($entry, false, null, 0, MAX_ENTRY_BYTES);
        if ($xml === false) {
            continue;
        }
        $title = entry_attribute($xml, 'TITLE');
        $count = entry_attribute($xml, 'NUMBEROFPHOTO');
        $albums[] = [
            'folder' => $name,
            'title' => ($title === null || trim($title) === '') ? $name : $title,
            'count' => ($count !== null && ctype_digit($count)) ? (int) $count : null,
            'preview' => is_file($folder . DIRECTORY_SEPARATOR . PREVIEW),
        ];
    }
    usort($albums, function ($a, $b) {
        return strnatcasecmp($a['title'], $b['title']) ?: strcmp($a['folder'], $b['folder']);
    });
    return $albums;
}

$albums = read_albums(__DIR__);
header('Content-Type: text/html; charset=utf-8');
?><!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Albums</title>
<link rel="icon" href="data:,">
<style>
:root { color: #f0f0f0; background: #161616; }
body { margin: 0; padding: 1.5rem; font: 1rem/1.5 system-ui, -apple-system, "Segoe UI", Roboto, "Noto Sans", "DejaVu Sans", sans-serif; }
h1 { margin: 0 0 1rem; font-size: 1.6rem; }
ul { display: grid; grid-template-columns: repeat(auto-fill, minmax(16rem, 1fr)); gap: 1rem; margin: 0; padding: 0; list-style: none; }
a { display: flex; gap: 1rem; align-items: center; min-height: 96px; padding: .5rem; color: inherit; text-decoration: none; border: 2px solid #3a3a3a; border-radius: 6px; }
a:hover { border-color: #f0f0f0; }
a:focus-visible { outline: 3px solid #f0f0f0; outline-offset: 3px; }
img, .no-preview { flex: none; width: 80px; height: 80px; background: #2a2a2a; }
.title { display: block; font-weight: 600; overflow-wrap: anywhere; }
.count { display: block; color: #c8c8c8; }
</style>
</head>
<body>
<main>
<h1>Albums</h1>
<?php if (count($albums) === 0): ?>
<p>No albums have been published here yet.</p>
<?php else: ?>
<ul>
<?php foreach ($albums as $album):
    $href = rawurlencode($album['folder']) . '/'; ?>
<li><a href="<?= html($href) ?>"><?php if ($album['preview']): ?><img src="<?= html($href . PREVIEW) ?>" width="80" height="80" alt=""><?php else: ?><span class="no-preview"></span><?php endif; ?><span><span class="title"><?= html($album['title']) ?></span><?php if ($album['count'] !== null): ?><span class="count"><?= html($album['count'] === 1 ? '1 picture' : $album['count'] . ' pictures') ?></span><?php endif; ?></span></a></li>
<?php endforeach; ?>
</ul>
<?php endif; ?>
</main>
</body>
</html>

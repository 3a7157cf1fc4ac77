// ---- reading the album's data file ----
// Every viewer reads its album's data file the same way: this part is written once and joined
// into each viewer in place of its "// @join" line when the program is built and installed,
// so that a published album still loads one script.

// Once the page is parsed, the data file is read and given to `parse`, and what that gives is
// shown by `show` in the page's element `hostId`; a page without that element shows nothing.
// A data file that cannot be read or shown goes to `failed` with the element and the error.
function readDataFile(hostId, file, twinGlobal, content, parse, show, failed) {
    function start() {
        var host = document.getElementById(hostId);
        if (!host)
            return;
        loadDataText(file, twinGlobal, content)
            .then(parse)
            .then(function (data) { show(host, data); })
            .catch(function (error) { failed(host, error); });
    }

    if (document.readyState === "loading")
        document.addEventListener("DOMContentLoaded", start);
    else
        start();
}

// What an album whose picture list cannot be read shows in its place.
function listUnreadable(host, error) {
    var message = document.createElement("p");
    message.setAttribute("class", "empty");
    message.setAttribute("role", "alert");
    message.textContent = "The album's picture list could not be read.";
    host.textContent = "";
    host.appendChild(message);
    host.setAttribute("data-state", "error");
    if (window.console)
        console.warn(error && error.message ? error.message : error);
}

// The data file's text. Over http(s) it is fetched from `file`. A page opened from disk
// (file://) may not read a sibling file, so there, and where the fetch fails, it comes from
// the twin `file` + ".js", which assigns the same text, as one JSON string, to the global
// `twinGlobal`. `content` says what the file holds, for the error of a twin without it.
function loadDataText(file, twinGlobal, content) {
    var twin = function () {
        return dataFromTwin(file, twinGlobal, content);
    };
    if (/^https?:$/.test(location.protocol))
        return dataFromHttp(file).catch(twin);
    return twin();
}

function dataFromHttp(file) {
    return fetch(file, { credentials: "same-origin" }).then(function (response) {
        if (!response.ok)
            throw new Error(file + ": HTTP " + response.status);
        return response.text();
    });
}

function dataFromTwin(file, twinGlobal, content) {
    return new Promise(function (resolve, reject) {
        if (typeof window[twinGlobal] === "string") {
            resolve(window[twinGlobal]);
            return;
        }
        var script = document.createElement("script");
        script.src = file + ".js";
        script.onload = function () {
            if (typeof window[twinGlobal] === "string")
                resolve(window[twinGlobal]);
            else
                reject(new Error(file + ".js holds no " + content));
        };
        script.onerror = function () {
            reject(new Error(file + ".js could not be read"));
        };
        document.head.appendChild(script);
    });
}

// A byte-order mark that survived decoding is not part of the text.
function withoutByteOrderMark(text) {
    return text.charCodeAt(0) === 0xfeff ? text.slice(1) : text;
}

// The root element of the XML text, which must be named `rootName`; a text that does not
// parse or has another root throws `error`.
function parseDataXml(text, rootName, error) {
    var doc = new DOMParser().parseFromString(withoutByteOrderMark(text), "application/xml");
    var root = doc.documentElement;
    if (!root || root.localName !== rootName
        || doc.getElementsByTagName("parsererror").length > 0)
        throw new Error(error);
    return root;
}

// ---- the elements' texts and values ----

// The child elements of `parent` named `name` (whatever their namespace), in order.
function childrenNamed(parent, name) {
    var out = [];
    for (var n = parent.firstElementChild; n; n = n.nextElementSibling) {
        if (n.localName === name)
            out.push(n);
    }
    return out;
}

// The text of the first child element of `parent` named `name`; "" when there is none.
function textOf(parent, name) {
    var child = childrenNamed(parent, name)[0];
    return child ? child.textContent : "";
}

// The attribute `name` of `elem` as a whole number, `fallback` when it holds none.
function intAttr(elem, name, fallback) {
    var v = parseInt(elem.getAttribute(name), 10);
    return isFinite(v) ? v : fallback;
}

// A whole number kept between `low` and `high`, `fallback` when the text holds none.
function toInt(text, fallback, low, high) {
    var v = parseInt(text, 10);
    if (!isFinite(v))
        v = fallback;
    return Math.min(high, Math.max(low, v));
}

// A colour written "0xRRGGBB" as the page writes it ("#RRGGBB"); "" for anything else.
function colour(text) {
    var m = /^0x([0-9a-fA-F]{6})$/.exec(text || "");
    return m ? "#" + m[1] : "";
}

function colourAttr(elem, name) {
    return colour(elem.getAttribute(name));
}

// ---- names of files inside the album ----

// A plain file name, never a path or an address; "" for anything else.
function safeFile(name) {
    name = name.trim();
    return /^[^\/\\:?#]+$/.test(name) && name !== "." && name !== ".." ? name : "";
}

// A relative path inside the album folder ("images", "art/back.jpg"): no address, no way
// out; "" for anything else.
function insideAlbum(path) {
    if (!/^[A-Za-z0-9_\-][A-Za-z0-9_.\-]*(\/[A-Za-z0-9_.\-]+)*$/.test(path)
        || /(^|\/)\.\.?(\/|$)/.test(path))
        return "";
    return path;
}

/*
 * The Media RSS album's viewer: reads the album's feed "photos.rss" and shows its pictures as a
 * wall of thumbnails leaning into the page, with the chosen picture large above it. Lies beside
 * the album's index page, which loads it deferred.
 *
 * Over http(s) the feed is fetched from "photos.rss". A page opened from disk (file://) may not
 * read a sibling file, so there the feed comes from "photos.rss.js", which assigns the same
 * text, as one JSON string, to the global albarixPhotosRss.
 *
 * What each item of the feed does on the page:
 *   media:content url    the picture shown large
 *   media:thumbnail url  its tile in the wall (the picture itself when there is none)
 *   title                the caption under the large picture
 *   link                 where the large picture leads; a bare file name lies beside the
 *                        picture ("x.jpg" with "images/x.jpg" is "images/x.jpg")
 *
 * The feed's addresses are used only when they name a file inside the album folder.
 */
(function () {
    "use strict";

    var LIST = "photos.rss";
    var TWIN_GLOBAL = "albarixPhotosRss";
    var MEDIA = "http://search.yahoo.com/mrss";
    var THUMB_W = 320;
    var THUMB_H = 240;

    // @join ../viewers/common/data-file.js

    // ---- reading the feed ----

    // A relative path inside the album folder ("images/x.jpg"); anything else is refused.
    function localPath(text) {
        return insideAlbum((text || "").trim());
    }

    function mediaAttr(item, name) {
        var list = item.getElementsByTagNameNS(MEDIA, name);
        return list.length ? localPath(list[0].getAttribute("url")) : "";
    }

    function childText(item, name) {
        for (var n = item.firstElementChild; n; n = n.nextElementSibling) {
            if (n.localName === name && !n.namespaceURI)
                return n.textContent.trim();
        }
        return "";
    }

    function parseFeed(text) {
        var root = parseDataXml(text, "rss", LIST + " is not a feed");
        var pictures = [];
        var items = root.getElementsByTagName("item");
        for (var i = 0; i < items.length; ++i) {
            var content = mediaAttr(items[i], "content");
            if (!content)
                continue;
            var link = localPath(childText(items[i], "link"));
            if (link && link.indexOf("/") < 0)
                link = content.replace(/[^\/]*$/, "") + link;
            pictures.push({
                content: content,
                thumbnail: mediaAttr(items[i], "thumbnail") || content,
                title: childText(items[i], "title"),
                link: link,
            });
        }
        return pictures;
    }

    // ---- building the page ----

    function el(tag, attrs, text) {
        var e = document.createElement(tag);
        for (var k in attrs || {}) {
            if (Object.prototype.hasOwnProperty.call(attrs, k))
                e.setAttribute(k, attrs[k]);
        }
        if (text !== undefined)
            e.textContent = text;
        return e;
    }

    function track(img) {
        img.setAttribute("data-state", "waiting");
        img.addEventListener("load", function () { img.setAttribute("data-state", "loaded"); });
        img.addEventListener("error", function () { img.setAttribute("data-state", "error"); });
    }

    // Titles are file names; the picture's number says more to someone who cannot see it.
    function altText(index, count) {
        return "Picture " + (index + 1) + " of " + count;
    }

    function cssNumber(name, fallback) {
        var v = parseInt(getComputedStyle(document.documentElement).getPropertyValue(name), 10);
        return isFinite(v) && v > 0 ? v : fallback;
    }

    function Feed(host, pictures) {
        this.host = host;
        this.pictures = pictures;
        this.index = -1;
        this.tiles = [];
        this.build();
    }

    Feed.prototype.build = function () {
        var self = this;
        var count = this.pictures.length;
        if (!document.documentElement.lang)
            document.documentElement.lang = "en";
        this.host.textContent = "";
        if (count === 0) {
            this.host.appendChild(el("p", { "class": "empty" }, "This album holds no pictures yet."));
            this.host.setAttribute("data-state", "ready");
            return;
        }
        var maxW = cssNumber("--max-w", 1024);
        var maxH = cssNumber("--max-h", 768);
        var stage = el("section", { "class": "stage", "aria-label": "Picture" });
        var figure = el("figure");
        this.picture = el("img", { "class": "picture", "alt": "", "decoding": "async",
            "fetchpriority": "high", "width": String(maxW), "height": String(maxH),
            "sizes": "(max-width: 48em) 100vw, " + maxW + "px" });
        track(this.picture);
        this.title = el("figcaption", { "class": "title" });
        this.link = el("a", { "class": "picture-link", "target": "_blank", "rel": "noopener" });
        this.link.appendChild(this.picture);
        figure.appendChild(this.link);
        figure.appendChild(this.title);
        var controls = el("div", { "class": "controls" });
        this.prev = el("button", { "type": "button", "class": "prev" }, "Previous");
        this.next = el("button", { "type": "button", "class": "next" }, "Next");
        this.counter = el("p", { "class": "counter", "aria-live": "polite" });
        this.prev.addEventListener("click", function () { self.show(self.index - 1); });
        this.next.addEventListener("click", function () { self.show(self.index + 1); });
        controls.appendChild(this.prev);
        controls.appendChild(this.next);
        controls.appendChild(this.counter);
        stage.appendChild(figure);
        stage.appendChild(controls);

        var wall = el("nav", { "class": "wall", "id": "wall", "aria-label": "Pictures" });
        var list = el("ul");
        this.pictures.forEach(function (p, i) {
            var button = el("button", { "type": "button", "class": "tile" });
            var img = el("img", {
                "width": String(THUMB_W),
                "height": String(THUMB_H),
                "loading": "lazy",
                "decoding": "async",
                "sizes": "(max-width: 48em) 120px, 200px",
                "srcset": p.thumbnail + " " + THUMB_W + "w",
                "src": p.thumbnail,
                "alt": altText(i, count),
                "data-file": p.content,
            });
            track(img);
            button.appendChild(img);
            button.addEventListener("click", function () { self.show(i); });
            var item = el("li");
            item.appendChild(button);
            list.appendChild(item);
            self.tiles.push(button);
        });
        wall.appendChild(list);
        this.host.appendChild(stage);
        this.host.appendChild(wall);
        document.addEventListener("keydown", function (e) { self.onKey(e); });
        this.show(0);
        this.host.setAttribute("data-state", "ready");
    };

    Feed.prototype.show = function (i) {
        var count = this.pictures.length;
        i = ((i % count) + count) % count;
        if (i === this.index)
            return;
        var p = this.pictures[i];
        var tileFocused = this.tiles.indexOf(document.activeElement) >= 0;
        this.index = i;
        this.picture.setAttribute("data-state", "waiting");
        this.picture.setAttribute("data-file", p.content);
        this.picture.setAttribute("alt", altText(i, count));
        this.picture.setAttribute("srcset", p.thumbnail + " " + THUMB_W + "w, " + p.content + " "
            + this.picture.getAttribute("width") + "w");
        this.picture.setAttribute("src", p.content);
        if (p.link)
            this.link.setAttribute("href", p.link);
        else
            this.link.removeAttribute("href");
        this.title.textContent = p.title;
        this.counter.textContent = (i + 1) + " / " + count;
        this.tiles.forEach(function (t, k) {
            if (k === i)
                t.setAttribute("aria-current", "true");
            else
                t.removeAttribute("aria-current");
        });
        if (tileFocused)
            this.tiles[i].focus();
    };

    Feed.prototype.onKey = function (e) {
        if (e.altKey || e.ctrlKey || e.metaKey)
            return;
        var last = this.pictures.length - 1;
        var to = { ArrowRight: this.index + 1, ArrowLeft: this.index - 1, Home: 0, End: last }[e.key];
        if (to === undefined)
            return;
        this.show(to);
        e.preventDefault();
    };

    readDataFile("gallery", LIST, TWIN_GLOBAL, "feed", parseFeed, function (host, pictures) {
        window.albarixViewer = new Feed(host, pictures);
    }, listUnreadable);
})();

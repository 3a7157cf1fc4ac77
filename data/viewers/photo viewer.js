/*
 * The photo album's gallery: reads the album's "gallery.xml" and shows its pictures with their
 * thumbnails, captions, navigation and slide show. Published beside the album's index page as
 * "viewer.js"; the page loads it deferred, so it never holds up the first paint.
 *
 * Over http(s) the list is fetched from "gallery.xml". A page opened from disk (file://) may not
 * read a sibling file, so there the list comes from "gallery.xml.js", which assigns the same
 * text, as one JSON string, to the global albarixGalleryXml.
 *
 * What each value of "gallery.xml" does on the page:
 *   maxImageWidth, maxImageHeight  the stage's largest picture and its room before it arrives
 *   textColor, bgColor             the page's text and background
 *   frameColor, frameWidth         the frame around the picture (and the current thumbnail)
 *   captionTextColor               the caption and comments under the picture
 *   stagePadding                   the room around and between the stage and the thumbnails
 *   thumbnailColumns, thumbnailRows  the thumbnails' grid: one page of columns x rows, paged
 *   navPosition                    where the thumbnails stand: left, right, top or bottom
 *   title                          the album's heading (elements of class "album-title")
 *   enableRightClickOpen           the picture links to its full-size file
 *   backgroundImagePath            a picture behind the page
 *   imagePath, thumbPath           the folders of the pictures and thumbnails ("images" and
 *                                  "thumbs" when empty); only paths inside the album are taken
 *   photoDuration                  the slide show's time per picture, in milliseconds
 *   image: filename, Caption, Comments  each picture, its caption and its comments
 *
 * Every text of the list (title, captions, comments) reaches the page as text, never as markup.
 */
(function () {
    "use strict";

    var TWIN_GLOBAL = "albarixGalleryXml";
    var DEFAULT_DURATION_MS = 5000;
    // Slide-show steps shorter than this would change the picture before it can load.
    var MIN_DURATION_MS = 500;
    var THUMB_SIZE = 64;
    var PREVIEW_SIZE = 320;
    var MAX_COLUMNS = 12;
    var MAX_ROWS = 50;

    // @join common/data-file.js

    // ---- reading the list ----

    function clamp(v, low, high) {
        return Math.min(high, Math.max(low, v));
    }

    // A folder or file inside the album ("images", "art/back.jpg"): no address, no way out.
    function localPath(text) {
        return insideAlbum((text || "").trim().replace(/\/+$/, ""));
    }

    function parseGallery(text) {
        var root = parseDataXml(text, "simpleviewerGallery", "gallery.xml is not a picture list");
        var duration = parseInt(root.getAttribute("photoDuration"), 10);
        if (!isFinite(duration) || duration <= 0)
            duration = DEFAULT_DURATION_MS;
        var gallery = {
            title: root.getAttribute("title") || "",
            maxWidth: Math.max(1, intAttr(root, "maxImageWidth", 1024)),
            maxHeight: Math.max(1, intAttr(root, "maxImageHeight", 768)),
            textColor: colourAttr(root, "textColor"),
            frameColor: colourAttr(root, "frameColor"),
            bgColor: colourAttr(root, "bgColor"),
            captionTextColor: colourAttr(root, "captionTextColor"),
            frameWidth: Math.max(0, intAttr(root, "frameWidth", 0)),
            stagePadding: Math.max(0, intAttr(root, "stagePadding", 0)),
            columns: clamp(intAttr(root, "thumbnailColumns", 3), 1, MAX_COLUMNS),
            rows: clamp(intAttr(root, "thumbnailRows", 3), 1, MAX_ROWS),
            navPosition: root.getAttribute("navPosition") || "left",
            rightClickOpen: root.getAttribute("enableRightClickOpen") !== "false",
            background: localPath(root.getAttribute("backgroundImagePath")),
            imageFolder: localPath(root.getAttribute("imagePath")) || "images",
            thumbFolder: localPath(root.getAttribute("thumbPath")) || "thumbs",
            duration: Math.max(MIN_DURATION_MS, duration),
            pictures: [],
        };
        for (var n = root.firstElementChild; n; n = n.nextElementSibling) {
            if (n.localName !== "image")
                continue;
            var file = textOf(n, "filename").trim();
            if (!file)
                continue;
            gallery.pictures.push({
                file: file,
                caption: textOf(n, "Caption").trim(),
                comments: textOf(n, "Comments").trim(),
            });
        }
        return gallery;
    }

    // ---- building the page ----

    function el(tag, attrs, text) {
        var e = document.createElement(tag);
        if (attrs) {
            for (var k in attrs) {
                if (Object.prototype.hasOwnProperty.call(attrs, k))
                    e.setAttribute(k, attrs[k]);
            }
        }
        if (text !== undefined)
            e.textContent = text;
        return e;
    }

    function url(folder, file) {
        return folder + "/" + encodeURIComponent(file);
    }

    // The image's state for anyone who looks at the page: "waiting", then "loaded" or "error".
    function track(img) {
        img.setAttribute("data-state", "waiting");
        img.addEventListener("load", function () {
            img.setAttribute("data-state", "loaded");
        });
        img.addEventListener("error", function () {
            img.setAttribute("data-state", "error");
        });
    }

    function altText(picture, index, count) {
        return picture.caption || "Picture " + (index + 1) + " of " + count;
    }

    // The page's own colours and background are the album's: they go on the whole page; the
    // rest belongs to the gallery.
    function applyLook(host, g) {
        var page = document.documentElement.style;
        if (g.textColor)
            page.setProperty("--text", g.textColor);
        if (g.bgColor)
            page.setProperty("--back", g.bgColor);
        if (g.background)
            document.body.style.backgroundImage = 'url("' + g.background + '")';
        var s = host.style;
        if (g.frameColor)
            s.setProperty("--frame", g.frameColor);
        if (g.captionTextColor)
            s.setProperty("--caption", g.captionTextColor);
        s.setProperty("--frame-width", g.frameWidth + "px");
        s.setProperty("--stage-padding", g.stagePadding + "px");
        s.setProperty("--columns", String(g.columns));
        s.setProperty("--max-w", String(g.maxWidth));
        s.setProperty("--max-h", String(g.maxHeight));
        var nav = /^(left|right|top|bottom)$/.test(g.navPosition) ? g.navPosition : "left";
        host.classList.add("nav-" + nav);
        if (g.title) {
            host.setAttribute("aria-label", g.title);
            Array.prototype.forEach.call(document.querySelectorAll(".album-title"), function (e) {
                e.textContent = g.title;
            });
        }
    }

    function Viewer(host, g) {
        this.host = host;
        this.g = g;
        this.index = -1;
        this.timer = 0;
        this.playing = false;
        this.thumbs = []; // the buttons of the shown page of thumbnails
        this.build();
    }

    Viewer.prototype.build = function () {
        var g = this.g;
        var count = g.pictures.length;
        var self = this;
        applyLook(this.host, g);
        if (!document.documentElement.lang)
            document.documentElement.lang = "en";

        var stage = el("section", { "class": "stage", "id": "stage", "aria-label": "Picture" });
        var frame = el("div", { "class": "frame" });
        this.picture = el("img", {
            "class": "picture",
            "width": String(g.maxWidth),
            "height": String(g.maxHeight),
            "alt": "",
            "fetchpriority": "high",
            "decoding": "async",
        });
        track(this.picture);
        // The next picture is fetched once the shown one is in, never beside it: on a slow
        // line it would take from the shown picture's share.
        this.picture.addEventListener("load", function () {
            self.preload((self.index + 1) % count);
        });
        this.picture.setAttribute("sizes", "(max-width: 48em) 100vw, " + g.maxWidth + "px");
        if (g.rightClickOpen) {
            // The picture is a link to its full-size file, so "open in a new tab" works on it.
            this.link = el("a", { "class": "picture-link", "target": "_blank", "rel": "noopener" });
            this.link.appendChild(this.picture);
            frame.appendChild(this.link);
        } else {
            frame.appendChild(this.picture);
        }
        this.caption = el("p", { "class": "caption" });
        this.comments = el("p", { "class": "comments" });
        var figcaption = el("figcaption");
        figcaption.appendChild(this.caption);
        figcaption.appendChild(this.comments);
        var figure = el("figure");
        figure.appendChild(frame);
        figure.appendChild(figcaption);

        var controls = el("div", { "class": "controls" });
        this.prev = el("button", { "type": "button", "class": "prev" }, "Previous");
        this.play = el("button", { "type": "button", "class": "play", "aria-pressed": "false" },
            "Slide show");
        this.next = el("button", { "type": "button", "class": "next" }, "Next");
        this.counter = el("p", { "class": "counter", "aria-live": "polite" });
        this.prev.addEventListener("click", function () { self.step(-1); });
        this.next.addEventListener("click", function () { self.step(1); });
        this.play.addEventListener("click", function () { self.toggleSlideShow(); });
        controls.appendChild(this.prev);
        controls.appendChild(this.play);
        controls.appendChild(this.next);
        controls.appendChild(this.counter);
        stage.appendChild(figure);
        stage.appendChild(controls);

        // One page of columns x rows thumbnails at a time: only the shown page is in the page,
        // so only its thumbnails load.
        var nav = el("nav", { "class": "thumbs", "aria-label": "Pictures" });
        this.list = el("ul");
        nav.appendChild(this.list);
        this.perPage = g.columns * g.rows;
        this.pages = Math.max(1, Math.ceil(count / this.perPage));
        this.thumbPage = -1;
        if (this.pages > 1) {
            var pager = el("div", { "class": "controls pager" });
            var back = el("button", { "type": "button", "class": "page-prev",
                "aria-label": "Previous pictures" }, "\u2039");
            var on = el("button", { "type": "button", "class": "page-next",
                "aria-label": "Next pictures" }, "\u203A");
            this.pageCounter = el("p", { "class": "counter", "aria-live": "polite" });
            back.addEventListener("click", function () { self.showThumbPage(self.thumbPage - 1); });
            on.addEventListener("click", function () { self.showThumbPage(self.thumbPage + 1); });
            pager.appendChild(back);
            pager.appendChild(on);
            pager.appendChild(this.pageCounter);
            nav.appendChild(pager);
        }

        this.host.textContent = "";
        if (count === 0) {
            this.host.appendChild(el("p", { "class": "empty" }, "This album holds no pictures yet."));
            this.host.setAttribute("data-state", "ready");
            return;
        }
        this.host.appendChild(stage);
        this.host.appendChild(nav);
        document.addEventListener("keydown", function (e) { self.onKey(e); });
        document.addEventListener("visibilitychange", function () {
            if (document.hidden)
                self.stopSlideShow();
        });
        this.addSwipe(frame);
        this.show(0);
        this.host.setAttribute("data-state", "ready");
    };

    // On touch screens a horizontal swipe over the picture steps like the arrow keys.
    Viewer.prototype.addSwipe = function (target) {
        var self = this;
        var startX = 0;
        var startY = 0;
        target.addEventListener("touchstart", function (e) {
            startX = e.changedTouches[0].clientX;
            startY = e.changedTouches[0].clientY;
        }, { passive: true });
        target.addEventListener("touchend", function (e) {
            var dx = e.changedTouches[0].clientX - startX;
            var dy = e.changedTouches[0].clientY - startY;
            if (Math.abs(dx) > 50 && Math.abs(dx) > 2 * Math.abs(dy))
                self.step(dx < 0 ? 1 : -1);
        }, { passive: true });
    };

    Viewer.prototype.thumbButton = function (i) {
        var g = this.g;
        var p = g.pictures[i];
        var self = this;
        var button = el("button", { "type": "button", "class": "thumb", "data-index": String(i) });
        var img = el("img", {
            "width": String(THUMB_SIZE),
            "height": String(THUMB_SIZE),
            "loading": "lazy",
            "decoding": "async",
            "alt": altText(p, i, g.pictures.length),
            "data-file": p.file,
        });
        track(img);
        // The published thumbnails come with a larger size for wide cells; thumbnails of a
        // folder of the user's own come as they are.
        if (g.thumbFolder === "thumbs") {
            img.setAttribute("sizes", THUMB_SIZE + "px");
            img.setAttribute("srcset", url("thumbs", p.file) + " " + THUMB_SIZE + "w, "
                + url("piclens_thumbs", p.file) + " " + PREVIEW_SIZE + "w");
        }
        img.setAttribute("src", url(g.thumbFolder, p.file));
        button.appendChild(img);
        button.addEventListener("click", function () {
            self.stopSlideShow();
            self.show(i);
        });
        return button;
    };

    Viewer.prototype.showThumbPage = function (page) {
        page = ((page % this.pages) + this.pages) % this.pages;
        if (page === this.thumbPage)
            return;
        this.thumbPage = page;
        var list = this.list;
        this.thumbs = [];
        list.textContent = "";
        var first = page * this.perPage;
        var last = Math.min(this.g.pictures.length, first + this.perPage);
        for (var i = first; i < last; ++i) {
            var button = this.thumbButton(i);
            if (i === this.index)
                button.setAttribute("aria-current", "true");
            var item = el("li");
            item.appendChild(button);
            list.appendChild(item);
            this.thumbs.push(button);
        }
        if (this.pageCounter)
            this.pageCounter.textContent = (first + 1) + "\u2013" + last + " / "
                + this.g.pictures.length;
    };

    Viewer.prototype.show = function (i) {
        var g = this.g;
        var count = g.pictures.length;
        i = ((i % count) + count) % count;
        if (i === this.index)
            return;
        var p = g.pictures[i];
        var img = this.picture;
        var wasFocused = this.thumbs.indexOf(document.activeElement) >= 0;
        this.index = i;
        img.setAttribute("data-state", "waiting");
        img.setAttribute("data-file", p.file);
        img.setAttribute("alt", altText(p, i, count));
        img.setAttribute("srcset", url("piclens_thumbs", p.file) + " " + PREVIEW_SIZE + "w, "
            + url(g.imageFolder, p.file) + " " + g.maxWidth + "w");
        img.setAttribute("src", url(g.imageFolder, p.file));
        if (this.link)
            this.link.setAttribute("href", url(g.imageFolder, p.file));
        this.caption.textContent = p.caption;
        this.comments.textContent = p.comments;
        this.counter.textContent = (i + 1) + " / " + count;
        this.showThumbPage(Math.floor(i / this.perPage));
        this.thumbs.forEach(function (t) {
            if (t.getAttribute("data-index") === String(i))
                t.setAttribute("aria-current", "true");
            else
                t.removeAttribute("aria-current");
        });
        if (wasFocused)
            this.thumbs[i % this.perPage].focus();
        if (this.playing)
            this.schedule();
    };

    // The next picture is fetched ahead so that stepping and the slide show do not wait for it.
    Viewer.prototype.preload = function (i) {
        var p = this.g.pictures[i];
        var ahead = new Image();
        ahead.sizes = this.picture.getAttribute("sizes");
        ahead.srcset = url("piclens_thumbs", p.file) + " " + PREVIEW_SIZE + "w, "
            + url(this.g.imageFolder, p.file) + " " + this.g.maxWidth + "w";
        ahead.src = url(this.g.imageFolder, p.file);
    };

    Viewer.prototype.step = function (delta) {
        this.show(this.index + delta);
    };

    Viewer.prototype.onKey = function (e) {
        if (e.altKey || e.ctrlKey || e.metaKey)
            return;
        var handled = true;
        switch (e.key) {
        case "ArrowRight":
            this.step(1);
            break;
        case "ArrowLeft":
            this.step(-1);
            break;
        case "Home":
            this.show(0);
            break;
        case "End":
            this.show(this.g.pictures.length - 1);
            break;
        case "Escape":
            this.stopSlideShow();
            break;
        default:
            handled = false;
        }
        if (handled)
            e.preventDefault();
    };

    Viewer.prototype.toggleSlideShow = function () {
        if (this.playing)
            this.stopSlideShow();
        else
            this.startSlideShow();
    };

    Viewer.prototype.startSlideShow = function () {
        this.playing = true;
        this.play.setAttribute("aria-pressed", "true");
        this.schedule();
    };

    // Every picture, also one reached with Previous or Next while playing, stays for the
    // album's whole duration.
    Viewer.prototype.schedule = function () {
        var self = this;
        clearTimeout(this.timer);
        this.timer = setTimeout(function () { self.step(1); }, this.g.duration);
    };

    Viewer.prototype.stopSlideShow = function () {
        if (!this.playing)
            return;
        this.playing = false;
        this.play.setAttribute("aria-pressed", "false");
        clearTimeout(this.timer);
    };

    readDataFile("gallery", "gallery.xml", TWIN_GLOBAL, "picture list", parseGallery,
        function (host, g) {
            window.albarixViewer = new Viewer(host, g);
        }, listUnreadable);
})();

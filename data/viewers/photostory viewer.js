/*
 * The photo story: reads the album's "data.xml" (root PhotoStory) and tells the story one
 * picture at a time, each with its comment, with a strip of small pictures to jump around.
 * Published beside the album's index page as "viewer.js"; the page loads it deferred.
 *
 * Over http(s) the list is fetched from "data.xml". A page opened from disk (file://) may not
 * read a sibling file, so there the list comes from "data.xml.js", which assigns the same text,
 * as one JSON string, to the global albarixDataXml.
 *
 * What each value of "data.xml" does on the page:
 *   frameColor, frameWidth     the frame around the picture (and the current small picture)
 *   textColor                  the comment under the picture
 *   cellDimension, scale       the strip's cells: cellDimension pixels at scale percent
 *   animDuration               how long a picture takes to fade in, in milliseconds (every
 *                              picture but the one the page opens with)
 *   Image: Url, Comment        each picture and its comment
 *   Image: maxImageWidth, maxImageHeight  the picture's size, its room before it arrives
 *
 * Comments reach the page as text, never as markup.
 */
(function () {
    "use strict";

    var LIST = "data.xml";
    var TWIN_GLOBAL = "albarixDataXml";

    // @join common/data-file.js

    // ---- reading the list ----

    function parseStory(text) {
        var root = parseDataXml(text, "PhotoStory", LIST + " is not a photo story");
        var story = {
            frameColor: colour(root.getAttribute("frameColor")),
            textColor: colour(root.getAttribute("textColor")),
            frameWidth: toInt(root.getAttribute("frameWidth"), 20, 0, 64),
            cell: toInt(root.getAttribute("cellDimension"), 256, 16, 1024),
            scale: toInt(root.getAttribute("scale"), 65, 1, 100),
            animDuration: toInt(root.getAttribute("animDuration"), 300, 0, 5000),
            pictures: [],
        };
        for (var n = root.firstElementChild; n; n = n.nextElementSibling) {
            if (n.localName !== "Image")
                continue;
            var file = safeFile(textOf(n, "Url"));
            if (!file)
                continue;
            story.pictures.push({
                file: file,
                comment: textOf(n, "Comment").trim(),
                width: toInt(textOf(n, "maxImageWidth"), 1024, 1, 10000),
                height: toInt(textOf(n, "maxImageHeight"), 768, 1, 10000),
            });
        }
        return story;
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

    function url(file) {
        return "images/" + encodeURIComponent(file);
    }

    // The image's state for anyone who looks at the page: "waiting", then "loaded" or "error".
    function track(img) {
        img.setAttribute("data-state", "waiting");
        img.addEventListener("load", function () { img.setAttribute("data-state", "loaded"); });
        img.addEventListener("error", function () { img.setAttribute("data-state", "error"); });
    }

    // A comment may be long: its first line, shortened, says what the picture shows.
    function altText(picture, index, count) {
        var line = picture.comment.split(/\r?\n/)[0].trim();
        if (line.length > 120)
            line = line.slice(0, 119) + "\u2026";
        return line || "Picture " + (index + 1) + " of " + count;
    }

    // The strip's small pictures are the story's full pictures: each is asked for only once its
    // cell comes within half a window of the window, not the several screens ahead a browser
    // fetches lazy pictures, so a phone opening the story does not fetch and decode most of the
    // album beside its first picture.
    function whenNear() {
        if (!("IntersectionObserver" in window))
            return function (img, fetch) { fetch(); };
        var waiting = new Map();
        var watch = new IntersectionObserver(function (entries) {
            entries.forEach(function (e) {
                if (!e.isIntersecting)
                    return;
                watch.unobserve(e.target);
                waiting.get(e.target)();
                waiting.delete(e.target);
            });
        }, { rootMargin: "50%" });
        return function (img, fetch) {
            waiting.set(img, fetch);
            watch.observe(img);
        };
    }

    function Story(host, story) {
        this.host = host;
        this.story = story;
        this.index = -1;
        this.strip = [];
        this.build();
    }

    Story.prototype.build = function () {
        var s = this.story;
        var count = s.pictures.length;
        var self = this;
        var style = this.host.style;
        if (s.frameColor)
            style.setProperty("--frame", s.frameColor);
        if (s.textColor)
            style.setProperty("--caption", s.textColor);
        style.setProperty("--frame-width", s.frameWidth + "px");
        this.host.classList.add("nav-bottom", "story");
        if (!document.documentElement.lang)
            document.documentElement.lang = "en";

        this.host.textContent = "";
        if (count === 0) {
            this.host.appendChild(el("p", { "class": "empty" }, "This album holds no pictures yet."));
            this.host.setAttribute("data-state", "ready");
            return;
        }

        var stage = el("section", { "class": "stage", "id": "stage", "aria-label": "Picture" });
        var figure = el("figure");
        var frame = el("div", { "class": "frame" });
        this.picture = el("img", { "class": "picture", "alt": "", "decoding": "async",
            "fetchpriority": "high" });
        track(this.picture);
        // The next picture is fetched once the shown one is in, never beside it: on a slow
        // line it would take from the shown picture's share.
        this.picture.addEventListener("load", function () {
            var ahead = new Image();
            ahead.src = url(s.pictures[(self.index + 1) % count].file);
        });
        frame.appendChild(this.picture);
        this.comment = el("p", { "class": "comments" });
        var caption = el("figcaption");
        caption.appendChild(this.comment);
        figure.appendChild(frame);
        figure.appendChild(caption);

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

        var nav = el("nav", { "class": "thumbs", "aria-label": "Pictures" });
        var list = el("ul");
        var side = Math.max(24, Math.round(s.cell * s.scale / 100));
        var near = whenNear();
        s.pictures.forEach(function (p, i) {
            var button = el("button", { "type": "button", "class": "thumb" });
            var img = el("img", {
                "width": String(side),
                "height": String(side),
                "loading": "lazy",
                "decoding": "async",
                "sizes": side + "px",
                "alt": altText(p, i, count),
                "data-file": p.file,
            });
            track(img);
            near(img, function () {
                img.setAttribute("srcset", url(p.file) + " " + p.width + "w");
                img.setAttribute("src", url(p.file));
            });
            button.appendChild(img);
            button.addEventListener("click", function () { self.show(i); });
            var item = el("li");
            item.appendChild(button);
            list.appendChild(item);
            self.strip.push(button);
        });
        nav.appendChild(list);
        this.host.style.setProperty("--thumb", side + "px");

        this.host.appendChild(stage);
        this.host.appendChild(nav);
        document.addEventListener("keydown", function (e) { self.onKey(e); });
        this.show(0);
        this.host.setAttribute("data-state", "ready");
    };

    Story.prototype.show = function (i) {
        var count = this.story.pictures.length;
        i = ((i % count) + count) % count;
        if (i === this.index)
            return;
        var p = this.story.pictures[i];
        var img = this.picture;
        var stripFocused = this.strip.indexOf(document.activeElement) >= 0;
        // The story's first picture shows as it arrives: a fade from nothing would only hold it
        // back and keep the page painting while it opens.
        var first = this.index < 0;
        this.index = i;
        // The picture's room is known before it arrives, so the page does not jump.
        img.setAttribute("width", String(p.width));
        img.setAttribute("height", String(p.height));
        img.style.aspectRatio = p.width + " / " + p.height;
        img.setAttribute("data-state", "waiting");
        img.setAttribute("data-file", p.file);
        img.setAttribute("alt", altText(p, i, count));
        img.setAttribute("sizes", "(max-width: 48em) 100vw, " + p.width + "px");
        img.setAttribute("srcset", url(p.file) + " " + p.width + "w");
        img.setAttribute("src", url(p.file));
        if (!first)
            this.fade(img);
        this.comment.textContent = p.comment;
        this.counter.textContent = (i + 1) + " / " + count;
        this.strip.forEach(function (t, k) {
            if (k === i)
                t.setAttribute("aria-current", "true");
            else
                t.removeAttribute("aria-current");
        });
        if (stripFocused)
            this.strip[i].focus();
    };

    // The story's own pace of change, unless the reader asked for less motion.
    Story.prototype.fade = function (img) {
        var reduce = window.matchMedia && matchMedia("(prefers-reduced-motion: reduce)").matches;
        if (reduce || !img.animate || this.story.animDuration === 0)
            return;
        img.animate([{ opacity: 0 }, { opacity: 1 }], { duration: this.story.animDuration });
    };

    Story.prototype.onKey = function (e) {
        if (e.altKey || e.ctrlKey || e.metaKey)
            return;
        var last = this.story.pictures.length - 1;
        var to = { ArrowRight: this.index + 1, ArrowLeft: this.index - 1, Home: 0, End: last }[e.key];
        if (to === undefined)
            return;
        this.show(to);
        e.preventDefault();
    };

    readDataFile("gallery", LIST, TWIN_GLOBAL, "picture list", parseStory, function (host, story) {
        window.albarixViewer = new Story(host, story);
    }, listUnreadable);
})();

/*
 * The slide show: reads the album's "images.ptm" (one picture path a line, "images/....jpg")
 * and plays the pictures one after the other, full size. Published beside the album's index
 * page as "viewer.js"; the page loads it deferred.
 *
 * Over http(s) the list is fetched from "images.ptm". A page opened from disk (file://) may not
 * read a sibling file, so there the list comes from "images.ptm.js", which assigns the same
 * text, as one JSON string, to the global albarixImagesPtm.
 */
(function () {
    "use strict";

    var LIST = "images.ptm";
    var TWIN_GLOBAL = "albarixImagesPtm";
    var DURATION_MS = 5000;

    // @join common/data-file.js

    // Each line names a picture inside "images/"; a line that names anything else is skipped,
    // and a list with no such line is no picture list.
    function parseList(text) {
        var files = [];
        var lines = withoutByteOrderMark(text).split(/\r\n|\r|\n/);
        var blank = 0;
        lines.forEach(function (line) {
            line = line.trim();
            if (!line) {
                ++blank;
                return;
            }
            if (/^images\/[^\/\\:?#]+$/.test(line) && !/\/\.\.?$/.test(line))
                files.push(line.slice("images/".length));
        });
        if (files.length === 0 && lines.length > blank)
            throw new Error(LIST + " is not a picture list");
        return files;
    }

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

    function track(img) {
        img.setAttribute("data-state", "waiting");
        img.addEventListener("load", function () { img.setAttribute("data-state", "loaded"); });
        img.addEventListener("error", function () { img.setAttribute("data-state", "error"); });
    }

    function cssNumber(name, fallback) {
        var v = parseInt(getComputedStyle(document.documentElement).getPropertyValue(name), 10);
        return isFinite(v) && v > 0 ? v : fallback;
    }

    function Show(host, files) {
        this.host = host;
        this.files = files;
        this.index = -1;
        this.timer = 0;
        this.playing = false;
        this.build();
    }

    Show.prototype.build = function () {
        var self = this;
        if (!document.documentElement.lang)
            document.documentElement.lang = "en";
        this.host.classList.add("nav-bottom", "slideshow");
        this.host.textContent = "";
        if (this.files.length === 0) {
            this.host.appendChild(el("p", { "class": "empty" }, "This album holds no pictures yet."));
            this.host.setAttribute("data-state", "ready");
            return;
        }
        var maxW = cssNumber("--max-w", 1024);
        var maxH = cssNumber("--max-h", 768);
        var stage = el("section", { "class": "stage", "id": "stage", "aria-label": "Picture" });
        var frame = el("div", { "class": "frame" });
        this.picture = el("img", { "class": "picture", "alt": "", "decoding": "async",
            "fetchpriority": "high", "width": String(maxW), "height": String(maxH),
            "sizes": "(max-width: 48em) 100vw, " + maxW + "px" });
        track(this.picture);
        frame.appendChild(this.picture);
        var controls = el("div", { "class": "controls" });
        this.prev = el("button", { "type": "button", "class": "prev" }, "Previous");
        this.play = el("button", { "type": "button", "class": "play", "aria-pressed": "false" },
            "Slide show");
        this.next = el("button", { "type": "button", "class": "next" }, "Next");
        this.counter = el("p", { "class": "counter", "aria-live": "polite" });
        this.prev.addEventListener("click", function () { self.show(self.index - 1); });
        this.next.addEventListener("click", function () { self.show(self.index + 1); });
        this.play.addEventListener("click", function () {
            if (self.playing)
                self.stop();
            else
                self.start();
        });
        controls.appendChild(this.prev);
        controls.appendChild(this.play);
        controls.appendChild(this.next);
        controls.appendChild(this.counter);
        stage.appendChild(frame);
        stage.appendChild(controls);
        this.host.appendChild(stage);
        document.addEventListener("keydown", function (e) { self.onKey(e); });
        document.addEventListener("visibilitychange", function () {
            if (document.hidden)
                self.stop();
        });
        this.show(0);
        this.host.setAttribute("data-state", "ready");
    };

    Show.prototype.show = function (i) {
        var count = this.files.length;
        i = ((i % count) + count) % count;
        if (i === this.index)
            return;
        var file = this.files[i];
        this.index = i;
        this.picture.setAttribute("data-state", "waiting");
        this.picture.setAttribute("data-file", file);
        this.picture.setAttribute("alt", "Picture " + (i + 1) + " of " + count);
        this.picture.setAttribute("srcset", url(file) + " " + this.picture.getAttribute("width") + "w");
        this.picture.setAttribute("src", url(file));
        this.counter.textContent = (i + 1) + " / " + count;
        var ahead = new Image();
        ahead.src = url(this.files[(i + 1) % count]);
        if (this.playing)
            this.schedule();
    };

    Show.prototype.schedule = function () {
        var self = this;
        clearTimeout(this.timer);
        this.timer = setTimeout(function () { self.show(self.index + 1); }, DURATION_MS);
    };

    Show.prototype.start = function () {
        this.playing = true;
        this.play.setAttribute("aria-pressed", "true");
        this.schedule();
    };

    Show.prototype.stop = function () {
        if (!this.playing)
            return;
        this.playing = false;
        this.play.setAttribute("aria-pressed", "false");
        clearTimeout(this.timer);
    };

    Show.prototype.onKey = function (e) {
        if (e.altKey || e.ctrlKey || e.metaKey)
            return;
        if (e.key === "Escape") {
            this.stop();
            return;
        }
        var last = this.files.length - 1;
        var to = { ArrowRight: this.index + 1, ArrowLeft: this.index - 1, Home: 0, End: last }[e.key];
        if (to === undefined)
            return;
        this.show(to);
        e.preventDefault();
    };

    readDataFile("gallery", LIST, TWIN_GLOBAL, "picture list", parseList, function (host, files) {
        window.albarixViewer = new Show(host, files);
    }, listUnreadable);
})();

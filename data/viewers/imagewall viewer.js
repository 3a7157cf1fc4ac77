/*
 * The image wall: reads the album's "data.xml" (root ImageWall) and lays the pictures out as a
 * wall of `columns` x `lines` framed cells, one wall a page; a cell opens its picture large.
 * Published beside the album's index page as "viewer.js"; the page loads it deferred.
 *
 * Over http(s) the list is fetched from "data.xml". A page opened from disk (file://) may not
 * read a sibling file, so there the list comes from "data.xml.js", which assigns the same text,
 * as one JSON string, to the global albarixDataXml.
 *
 * What each value of "data.xml" does on the page:
 *   cellDimension          the largest side of a cell, in pixels (cells shrink to fit the page)
 *   columns, lines         the wall's grid: one page of columns x lines cells, paged
 *   frameWidth, frameColor the frame of every cell
 *   Image: Url             each picture
 */
(function () {
    "use strict";

    var LIST = "data.xml";
    var TWIN_GLOBAL = "albarixDataXml";
    var STYLE = ".wall{grid-area:stage;min-width:0}"
        + ".wall ul{display:grid;"
        + "grid-template-columns:repeat(var(--columns),minmax(0,calc(var(--cell)*1px)));"
        + "justify-content:center;gap:.5rem;margin:0;padding:0;list-style:none}"
        + ".cell{display:block;width:100%;padding:0;border:var(--frame-width) solid var(--frame);"
        + "background:var(--frame);cursor:pointer;line-height:0}"
        + ".cell img{display:block;width:100%;height:auto;aspect-ratio:1;object-fit:cover;"
        + "background:var(--back)}"
        + ".wall .controls{justify-content:center}"
        + ".large{position:fixed;inset:0;margin:0;max-width:none;max-height:none;width:100%;"
        + "height:100%;border:0;padding:1rem;background:rgba(0,0,0,.92);color:#f0f0f0}"
        + ".large figure{margin:0;height:calc(100% - 4rem);display:flex;justify-content:center}"
        + ".large img{max-width:100%;max-height:100%;object-fit:contain}"
        + ".large .controls button{color:#f0f0f0}";

    // @join common/data-file.js

    // ---- reading the list ----

    function parseWall(text) {
        var root = parseDataXml(text, "ImageWall", LIST + " is not an image wall");
        var wall = {
            cell: toInt(root.getAttribute("cellDimension"), 1024, 16, 10000),
            columns: toInt(root.getAttribute("columns"), 4, 1, 12),
            lines: toInt(root.getAttribute("lines"), 4, 1, 50),
            frameWidth: toInt(root.getAttribute("frameWidth"), 1, 0, 32),
            frameColor: colourAttr(root, "frameColor"),
            pictures: [],
        };
        for (var n = root.firstElementChild; n; n = n.nextElementSibling) {
            if (n.localName !== "Image")
                continue;
            var u = n.getElementsByTagName("Url")[0];
            var file = u ? safeFile(u.textContent) : "";
            if (file)
                wall.pictures.push(file);
        }
        return wall;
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

    function track(img) {
        img.setAttribute("data-state", "waiting");
        img.addEventListener("load", function () { img.setAttribute("data-state", "loaded"); });
        img.addEventListener("error", function () { img.setAttribute("data-state", "error"); });
    }

    function altText(index, count) {
        return "Picture " + (index + 1) + " of " + count;
    }

    function Wall(host, wall) {
        this.host = host;
        this.wall = wall;
        this.perPage = wall.columns * wall.lines;
        this.pages = Math.max(1, Math.ceil(wall.pictures.length / this.perPage));
        this.page = -1;
        this.open = -1;
        this.build();
    }

    Wall.prototype.build = function () {
        var w = this.wall;
        var self = this;
        var style = this.host.style;
        if (w.frameColor)
            style.setProperty("--frame", w.frameColor);
        style.setProperty("--frame-width", w.frameWidth + "px");
        style.setProperty("--columns", String(w.columns));
        style.setProperty("--cell", String(w.cell));
        this.host.classList.add("nav-top", "wall-page");
        if (!document.documentElement.lang)
            document.documentElement.lang = "en";
        document.head.appendChild(el("style", {}, STYLE));

        this.host.textContent = "";
        if (w.pictures.length === 0) {
            this.host.appendChild(el("p", { "class": "empty" }, "This album holds no pictures yet."));
            this.host.setAttribute("data-state", "ready");
            return;
        }
        var section = el("section", { "class": "wall", "id": "stage", "aria-label": "Pictures" });
        this.list = el("ul");
        section.appendChild(this.list);
        if (this.pages > 1) {
            var controls = el("div", { "class": "controls" });
            this.prevPage = el("button", { "type": "button", "class": "prev" }, "Previous page");
            this.nextPage = el("button", { "type": "button", "class": "next" }, "Next page");
            this.counter = el("p", { "class": "counter", "aria-live": "polite" });
            this.prevPage.addEventListener("click", function () { self.showPage(self.page - 1); });
            this.nextPage.addEventListener("click", function () { self.showPage(self.page + 1); });
            controls.appendChild(this.prevPage);
            controls.appendChild(this.nextPage);
            controls.appendChild(this.counter);
            section.appendChild(controls);
        }
        this.host.appendChild(section);
        this.buildLarge();
        document.addEventListener("keydown", function (e) { self.onKey(e); });
        this.showPage(0);
        this.host.setAttribute("data-state", "ready");
    };

    // Only the cells of the shown wall are in the page, so only their pictures load.
    Wall.prototype.showPage = function (page) {
        var w = this.wall;
        var self = this;
        var count = w.pictures.length;
        page = ((page % this.pages) + this.pages) % this.pages;
        if (page === this.page)
            return;
        this.page = page;
        this.list.textContent = "";
        var first = page * this.perPage;
        var sizes = "(max-width: 48em) " + Math.ceil(100 / w.columns) + "vw, "
            + Math.min(w.cell, Math.ceil(1200 / w.columns)) + "px";
        w.pictures.slice(first, first + this.perPage).forEach(function (file, k) {
            var i = first + k;
            var button = el("button", { "type": "button", "class": "cell", "data-index": String(i) });
            var img = el("img", {
                "width": String(w.cell),
                "height": String(w.cell),
                "loading": "lazy",
                "decoding": "async",
                "sizes": sizes,
                "srcset": url(file) + " " + w.cell + "w",
                "src": url(file),
                "alt": altText(i, count),
                "data-file": file,
            });
            track(img);
            button.appendChild(img);
            button.addEventListener("click", function () { self.openLarge(i); });
            var item = el("li");
            item.appendChild(button);
            self.list.appendChild(item);
        });
        if (this.counter)
            this.counter.textContent = "Page " + (page + 1) + " / " + this.pages;
    };

    Wall.prototype.cells = function () {
        return Array.prototype.slice.call(this.list.querySelectorAll(".cell"));
    };

    Wall.prototype.buildLarge = function () {
        var self = this;
        this.dialog = el("dialog", { "class": "large", "aria-label": "Picture" });
        var figure = el("figure");
        this.large = el("img", { "class": "picture", "alt": "", "decoding": "async" });
        track(this.large);
        figure.appendChild(this.large);
        var controls = el("div", { "class": "controls" });
        var buttons = [["Previous", -1], ["Next", 1]];
        buttons.forEach(function (b) {
            var button = el("button", { "type": "button" }, b[0]);
            button.addEventListener("click", function () { self.openLarge(self.open + b[1]); });
            controls.appendChild(button);
        });
        var close = el("button", { "type": "button", "class": "close" }, "Close");
        close.addEventListener("click", function () { self.dialog.close(); });
        controls.appendChild(close);
        this.dialog.appendChild(figure);
        this.dialog.appendChild(controls);
        this.dialog.addEventListener("close", function () { self.closed(); });
        this.host.appendChild(this.dialog);
    };

    Wall.prototype.openLarge = function (i) {
        var count = this.wall.pictures.length;
        i = ((i % count) + count) % count;
        var file = this.wall.pictures[i];
        this.open = i;
        this.large.setAttribute("data-state", "waiting");
        this.large.setAttribute("data-file", file);
        this.large.setAttribute("alt", altText(i, count));
        this.large.setAttribute("src", url(file));
        if (!this.dialog.open)
            this.dialog.showModal();
    };

    // Closing the large picture returns to its cell, on its page.
    Wall.prototype.closed = function () {
        var i = this.open;
        this.open = -1;
        if (i < 0)
            return;
        this.showPage(Math.floor(i / this.perPage));
        // The dialog gives the focus back to the cell that opened it once this event is over;
        // the cell of the picture shown last takes it after that.
        var self = this;
        setTimeout(function () {
            var cell = self.list.querySelector('.cell[data-index="' + i + '"]');
            if (cell)
                cell.focus();
        }, 0);
    };

    Wall.prototype.onKey = function (e) {
        if (e.altKey || e.ctrlKey || e.metaKey)
            return;
        if (this.dialog.open) {
            var step = { ArrowRight: 1, ArrowLeft: -1 }[e.key];
            if (step) {
                this.openLarge(this.open + step);
                e.preventDefault();
            }
            return; // Escape closes the dialog by itself
        }
        if (e.key === "PageDown" || e.key === "PageUp") {
            this.showPage(this.page + (e.key === "PageDown" ? 1 : -1));
            this.cells()[0].focus();
            e.preventDefault();
            return;
        }
        // Arrow keys move the focus across the wall's cells.
        var cells = this.cells();
        var at = cells.indexOf(document.activeElement);
        if (at < 0)
            return;
        var cols = this.wall.columns;
        var to = { ArrowRight: at + 1, ArrowLeft: at - 1, ArrowDown: at + cols, ArrowUp: at - cols,
            Home: 0, End: cells.length - 1 }[e.key];
        if (to === undefined || to < 0 || to >= cells.length)
            return;
        cells[to].focus();
        e.preventDefault();
    };

    readDataFile("gallery", LIST, TWIN_GLOBAL, "picture list", parseWall, function (host, wall) {
        window.albarixViewer = new Wall(host, wall);
    }, listUnreadable);
})();

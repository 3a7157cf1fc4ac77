/*
 * The video page's player: reads the album's "data.xml" (root "mediaChannel") and shows each of
 * its videos in an HTML5 <video> element of the video's aspect ratio, with play, position, sound
 * and full-screen controls under it. The data names the Flash video ("videos/video.flv");
 * browsers play the H.264 copy published beside it under the same name with ".mp4", and a link
 * offers the file itself. Published beside the index page as "viewer.js" and loaded deferred.
 *
 * Over http(s) the data is fetched from "data.xml". A page opened from disk (file://) may not
 * read a sibling file, so there it comes from "data.xml.js", which assigns the same text, as one
 * JSON string, to the global albarixDataXml.
 *
 * What each value of "data.xml" does on the page:
 *   maxImageWidth, maxImageHeight  the largest width and height of a player
 *   frameColor, frameSize          the frame around every player
 *   backgroundColor                the page's background
 *   aspectRatio                    the players' shape, unless a video gives its own
 *   autoPlay                       "true": the first video starts by itself (without sound
 *                                  where the browser allows no more, and not at all for a
 *                                  reader who asked for less motion)
 *   video aspectRatio, filename aspectRatio  one player's shape (the file's wins)
 *   filename                       the video; the player plays its ".mp4" copy
 */
(function () {
    "use strict";

    var TWIN_GLOBAL = "albarixDataXml";

    // @join common/data-file.js

    // A ratio of 0 (an open height) or one that does not read falls back to the root's, then 4:3.
    function ratioAttr(el, fallback) {
        var v = parseFloat(el ? el.getAttribute("aspectRatio") : "");
        return isFinite(v) && v > 0 ? v : fallback;
    }

    function parseData(text) {
        var root = parseDataXml(text, "mediaChannel", "data.xml is not a video list");
        var rootRatio = ratioAttr(root, 4 / 3);
        var videos = childrenNamed(root, "video").map(function (video) {
            var file = childrenNamed(video, "filename")[0];
            var name = file ? file.textContent.trim() : "";
            return {
                file: name,
                ratio: ratioAttr(file && file.hasAttribute("aspectRatio") ? file : video, rootRatio)
            };
        });
        return {
            width: intAttr(root, "maxImageWidth", 640),
            height: intAttr(root, "maxImageHeight", 480),
            frame: colourAttr(root, "frameColor"),
            frameSize: Math.max(0, intAttr(root, "frameSize", 0)),
            background: colourAttr(root, "backgroundColor"),
            ratio: rootRatio,
            autoPlay: root.getAttribute("autoPlay") === "true",
            videos: videos
        };
    }

    // Only a plain relative name inside the album is used as an address.
    function safeRelative(name) {
        return name && !/^[a-z][a-z0-9+.-]*:/i.test(name) && name.charAt(0) !== "/"
            && name.split(/[\\/]/).indexOf("..") < 0;
    }

    function browserFile(name) {
        return name.replace(/\.[^./\\]*$/, "") + ".mp4";
    }

    function showMessage(host, text) {
        var p = document.createElement("p");
        p.className = "message";
        p.textContent = text;
        host.appendChild(p);
        host.setAttribute("data-state", "error");
    }

    // ---- the player's controls ----
    // A few buttons and a slider of our own: the browser's built-in controls take a phone a
    // tenth of a second of styling when the page opens, these next to nothing.

    var SVG = "http://www.w3.org/2000/svg";
    var ICONS = {
        play: "M8 5v14l11-7z",
        pause: "M6 5h4v14H6zM14 5h4v14h-4z",
        sound: "M3 9v6h4l5 5V4L7 9H3zM14 8.5v7a4 4 0 0 0 0-7z",
        muted: "M3 9v6h4l5 5V4L7 9H3zM15.6 9.4l1.4-1.4 2 2 2-2 1.4 1.4-2 2 2 2-1.4 1.4-2-2-2 2-1.4-1.4 2-2z",
        full: "M4 4h6v2H6v4H4zM14 4h6v6h-2V6h-4zM4 14h2v4h4v2H4zM18 14h2v6h-6v-2h4z",
    };

    function icon(name) {
        var svg = document.createElementNS(SVG, "svg");
        svg.setAttribute("viewBox", "0 0 24 24");
        svg.setAttribute("aria-hidden", "true");
        var path = document.createElementNS(SVG, "path");
        path.setAttribute("d", ICONS[name]);
        svg.appendChild(path);
        return svg;
    }

    function button(name, label) {
        var b = document.createElement("button");
        b.type = "button";
        b.className = name;
        b.setAttribute("aria-label", label);
        b.appendChild(icon(name));
        return b;
    }

    function setIcon(b, name, label) {
        b.replaceChild(icon(name), b.firstChild);
        b.setAttribute("aria-label", label);
    }

    function clock(seconds) {
        if (!isFinite(seconds))
            seconds = 0;
        var s = Math.floor(seconds);
        return Math.floor(s / 60) + ":" + ("0" + (s % 60)).slice(-2);
    }

    function controlsFor(player, figure) {
        var bar = document.createElement("div");
        bar.className = "bar";
        bar.setAttribute("role", "group");
        bar.setAttribute("aria-label", "Video controls");
        var play = button("play", "Play");
        var seek = document.createElement("input");
        seek.type = "range";
        seek.className = "seek";
        seek.min = "0";
        seek.max = "0";
        seek.step = "any";
        seek.value = "0";
        seek.setAttribute("aria-label", "Position");
        var time = document.createElement("span");
        time.className = "time";
        time.textContent = "0:00";
        var mute = button("sound", "Mute");
        var full = button("full", "Full screen");
        var showTime = function () {
            time.textContent = clock(player.currentTime) + " / " + clock(player.duration);
            seek.value = String(player.currentTime);
        };
        play.addEventListener("click", function () {
            if (player.paused)
                player.play().catch(function () {});
            else
                player.pause();
        });
        player.addEventListener("click", function () { play.click(); });
        player.addEventListener("play", function () { setIcon(play, "pause", "Pause"); });
        player.addEventListener("pause", function () { setIcon(play, "play", "Play"); });
        player.addEventListener("loadedmetadata", function () {
            seek.max = String(player.duration);
            showTime();
        });
        player.addEventListener("timeupdate", showTime);
        seek.addEventListener("input", function () { player.currentTime = Number(seek.value); });
        mute.addEventListener("click", function () { player.muted = !player.muted; });
        player.addEventListener("volumechange", function () {
            setIcon(mute, player.muted ? "muted" : "sound", player.muted ? "Sound on" : "Mute");
        });
        full.addEventListener("click", function () {
            if (figure.requestFullscreen)
                figure.requestFullscreen().catch(function () {});
            else if (player.webkitEnterFullscreen)
                player.webkitEnterFullscreen();
        });
        [play, seek, time, mute, full].forEach(function (c) { bar.appendChild(c); });
        return bar;
    }

    // The browser may refuse to start a video with sound by itself; it starts without.
    function autoPlay(player) {
        if (window.matchMedia && matchMedia("(prefers-reduced-motion: reduce)").matches)
            return;
        var started = player.play();
        if (started && started.catch) {
            started.catch(function () {
                player.muted = true;
                return player.play();
            }).catch(function () {});
        }
    }

    function build(host, data) {
        host.style.setProperty("--max-w", String(data.width));
        host.style.setProperty("--max-h", String(data.height));
        if (data.frame)
            host.style.setProperty("--frame", data.frame);
        host.style.setProperty("--frame-width", data.frameSize + "px");
        if (data.background)
            document.body.style.backgroundColor = data.background;
        if (!data.videos.length) {
            showMessage(host, "This page holds no video yet.");
            return;
        }
        data.videos.forEach(function (video, index) {
            var figure = document.createElement("figure");
            figure.className = "video";
            var player = document.createElement("video");
            player.preload = "metadata";
            player.playsInline = true;
            player.setAttribute("data-state", "waiting");
            player.style.aspectRatio = String(video.ratio);
            player.setAttribute("aria-label", "Video " + (index + 1) + " of " + data.videos.length);
            var caption = document.createElement("figcaption");
            if (safeRelative(video.file)) {
                var source = document.createElement("source");
                source.src = browserFile(video.file);
                source.type = "video/mp4";
                player.appendChild(source);
                var link = document.createElement("a");
                link.href = video.file;
                link.textContent = "Download the video";
                caption.appendChild(link);
            } else {
                caption.textContent = "This video cannot be shown.";
            }
            player.addEventListener("loadedmetadata", function () {
                player.setAttribute("data-state", "loaded");
                player.setAttribute("data-duration", String(player.duration));
            });
            player.addEventListener("playing", function () {
                player.setAttribute("data-playing", "true");
            });
            player.addEventListener("pause", function () {
                player.removeAttribute("data-playing");
            });
            player.addEventListener("error", function () {
                player.setAttribute("data-state", "error");
            }, true);
            figure.appendChild(player);
            if (safeRelative(video.file))
                figure.appendChild(controlsFor(player, figure));
            figure.appendChild(caption);
            host.appendChild(figure);
        });
        if (data.autoPlay)
            autoPlay(host.querySelector("video"));
        host.setAttribute("data-state", "ready");
    }

    readDataFile("videos", "data.xml", TWIN_GLOBAL, "video list", parseData, build, function (host) {
        showMessage(host, "The video list of this page cannot be read.");
    });
})();

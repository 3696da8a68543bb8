// The atlas pages the page did not preload come as the SVG art they were packed from (art/<page>.json,
// written by tools/web-art-pages.py): the browser draws each sprite where the packer put it, and the
// page then goes through the packer's own finishing steps (the colour bled into the transparent pixels
// beside the art, the outermost pixels repeated one pixel outwards) before it is handed over as a PNG,
// in the assets folder, where the renderer finds it when a scene first draws from it. Pages are made
// one at a time, in the order of the description (the shared pages first), yielding between sprites so
// that the frames keep coming; the finishing steps and the PNG run in a worker.
//
// Linked in with --pre-js: FS is the module's file system.

Module["carwashLaterPages"] = function (dir, scene) {
    var description;
    try {
        description = JSON.parse(FS.readFile(dir + "/atlas.json", { encoding: "utf8" }));
    } catch (e) {
        return;
    }
    var left = cwPageOrder(description, scene).filter(function (p) { return !FS.analyzePath(dir + "/" + p).exists; });
    // What has arrived, and the page files as the game reads them (for the browser test).
    var status = window.carwashLaterPages = {
        asked: left.length, arrived: 0, ms: 0, times: {},
        read: function (p) { return Array.from(FS.readFile(dir + "/" + p)); },
    };
    // On a first visit the service worker may still be installing: the art is asked for once it keeps
    // the game (or cannot), so that it keeps this art too.
    var settled = (window.carwashOffline && window.carwashOffline.settled) || Promise.resolve();
    var bundles = left.map(function (p) {
        return settled.then(function () { return fetch("art/" + p.replace(/\.png$/, ".json")); }).then(function (r) {
            if (!r.ok) throw new Error("HTTP " + r.status);
            return r.json();
        });
    });
    var started = performance.now();
    (async function () {
        // A page is drawn while the worker finishes the one before. The renderer may decode a page in
        // the first frame that finds it (one the next scene wants), so pages are handed over a few
        // frames apart: never two decodes in one frame.
        var lost = function (p, e) { console.warn("atlas page " + p + " did not arrive: " + e); };
        var handOver = Promise.resolve();
        var frames = function (n) {
            return new Promise(function (resolve) {
                var tick = function () { if (--n <= 0) resolve(); else requestAnimationFrame(tick); };
                requestAnimationFrame(tick);
            });
        };
        for (var i = 0; i < left.length; ++i) {
            var name = left[i];
            try {
                var painted = await cwPaintPage(await bundles[i]);
                handOver = Promise.all([painted.png, handOver]).then(function (p, done) {
                    FS.writeFile(dir + "/" + p, done[0]);
                    status.arrived++;
                    status.ms = Math.round(performance.now() - started);
                    status.times[p] = status.ms;
                    return frames(3);
                }.bind(null, name), function (p, e) { lost(p, e); }.bind(null, name));
            } catch (e) {
                lost(name, e);
            }
        }
    })();
};

// The pages in the order they are wanted: the scene's own, the shared ones (of no group), then those of
// the scenes that follow it, one after another, then the rest.
function cwPageOrder(description, scene) {
    var pages = description.pages || [], groups = description.groups || {}, follows = description.follows || {};
    var order = [], taken = {}, grouped = {};
    var take = function (i) {
        if (i >= 0 && i < pages.length && !taken[i]) {
            taken[i] = true;
            order.push(pages[i]);
        }
    };
    var takeScene = function (s) {
        Object.keys(groups).forEach(function (g) {
            if ((groups[g].scenes || []).indexOf(s) >= 0) (groups[g].pages || []).forEach(take);
        });
    };
    Object.keys(groups).forEach(function (g) { (groups[g].pages || []).forEach(function (i) { grouped[i] = true; }); });
    takeScene(scene);
    pages.forEach(function (p, i) { if (!grouped[i]) take(i); });
    for (var s = scene, seen = {}; follows[s] && follows[s].length && !seen[s]; s = follows[s][0]) {
        seen[s] = true;
        takeScene(follows[s][0]);
    }
    pages.forEach(function (p, i) { take(i); });
    return order;
}

function cwYield() {
    return new Promise(function (resolve) { setTimeout(resolve, 0); });
}

async function cwPaintPage(bundle) {
    var width = bundle.size[0], height = bundle.size[1];
    var canvas = document.createElement("canvas");
    canvas.width = width;
    canvas.height = height;
    var ctx = canvas.getContext("2d", { willReadFrequently: true });
    // Each sprite's SVG is loaded a few sprites ahead of its drawing, not all at once (a page has up to
    // a hundred: together a long task).
    var load = function (s) {
        var img = new Image();
        var url = URL.createObjectURL(new Blob([s[6]], { type: "image/svg+xml" }));
        img.src = url;
        return img.decode().then(function () { return img; }, function (e) {
            throw new Error("a sprite's SVG does not load (" + e + ")");
        }).finally(function () { URL.revokeObjectURL(url); });
    };
    var ahead = 4;
    var images = bundle.sprites.slice(0, ahead).map(load);
    for (var i = 0; i < bundle.sprites.length; ++i) {
        var s = bundle.sprites[i];
        if (i + ahead < bundle.sprites.length) images.push(load(bundle.sprites[i + ahead]));
        var img = await images[i];
        ctx.save();
        ctx.beginPath();
        ctx.rect(s[0], s[1], s[2], s[3]);
        ctx.clip();
        ctx.drawImage(img, s[0], s[1], s[4], s[5]);
        ctx.restore();
        await cwYield();
    }
    var px = ctx.getImageData(0, 0, width, height).data;
    var rects = bundle.sprites.map(function (s) { return s.slice(0, 4); });
    return { png: cwFinishInWorker(width, height, px, rects) };
}

// The packer's finishing steps and the PNG, off the main thread where the browser allows workers (a
// large page is some hundreds of milliseconds of work), else here.
var cwWorker = null;
var cwWorkerJobs = {}; // by id: a small page can come back before a large one sent ahead of it
var cwWorkerNext = 0;
function cwFinishInWorker(width, height, px, rects) {
    if (cwWorker === null) {
        try {
            var source = [cwFinishPage, cwBleed, cwExtrude, cwCrc32, cwZlib, cwPng].map(String).join("\n") +
                "\nonmessage = function (e) {\n" +
                "    var d = e.data;\n" +
                "    cwFinishPage(d.width, d.height, d.px, d.rects).then(function (png) {\n" +
                "        postMessage({ id: d.id, png: png }, [png.buffer]);\n" +
                "    }, function (err) { postMessage({ id: d.id, error: String(err) }); });\n" +
                "};\n";
            cwWorker = new Worker(URL.createObjectURL(new Blob([source], { type: "text/javascript" })));
            cwWorker.onmessage = function (e) {
                var job = cwWorkerJobs[e.data.id];
                delete cwWorkerJobs[e.data.id];
                if (e.data.error) job.reject(new Error(e.data.error));
                else job.resolve(e.data.png);
            };
            cwWorker.onerror = function (e) {
                e.preventDefault();
                cwWorker = false; // no worker from now on; the jobs waiting are done here
                var waiting = cwWorkerJobs;
                cwWorkerJobs = {};
                Object.keys(waiting).forEach(function (id) { waiting[id].again(); });
            };
        } catch (e) {
            cwWorker = false;
        }
    }
    if (!cwWorker) return cwFinishPage(width, height, px, rects);
    return new Promise(function (resolve, reject) {
        var id = cwWorkerNext++;
        cwWorkerJobs[id] = {
            resolve: resolve, reject: reject,
            again: function () { cwFinishPage(width, height, px, rects).then(resolve, reject); },
        };
        cwWorker.postMessage({ id: id, width: width, height: height, px: px, rects: rects });
    });
}

// Bleeds and extrudes every sprite of the page, then encodes it.
async function cwFinishPage(width, height, px, rects) {
    for (var j = 0; j < rects.length; ++j) {
        var r = rects[j];
        cwBleed(px, width, r[0], r[1], r[2], r[3]);
        cwExtrude(px, width, height, r[0], r[1], r[2], r[3]);
    }
    return cwPng(width, height, px);
}

// The colour of the visible pixels spread over the transparent ones beside them, up to eight rings out,
// each pixel the mean of its coloured neighbours, within the sprite's rect: filtering at the art's edge
// then blends towards the art's own colour, never towards black.
function cwBleed(px, stride, x0, y0, w, h) {
    var n = w * h;
    var coloured = new Uint8Array(n);
    for (var y = 0; y < h; ++y)
        for (var x = 0, a = ((y0 + y) * stride + x0) * 4 + 3; x < w; ++x, a += 4)
            coloured[y * w + x] = px[a] > 0 ? 1 : 0;
    // This ring's candidates: the transparent pixels with a coloured neighbour.
    var seen = new Uint8Array(n);
    var ring = [];
    for (var i = 0; i < n; ++i) {
        if (coloured[i]) continue;
        var cx = i % w, cy = (i - cx) / w;
        for (var dy = -1; dy <= 1 && !seen[i]; ++dy)
            for (var dx = -1; dx <= 1; ++dx) {
                var nx = cx + dx, ny = cy + dy;
                if (nx >= 0 && ny >= 0 && nx < w && ny < h && coloured[ny * w + nx]) {
                    seen[i] = 1;
                    ring.push(i);
                    break;
                }
            }
    }
    for (var pass = 0; pass < 8 && ring.length; ++pass) {
        for (var k = 0; k < ring.length; ++k) {
            var p = ring[k], qx = p % w, qy = (p - qx) / w;
            var r = 0, g = 0, b = 0, count = 0;
            for (var ey = -1; ey <= 1; ++ey)
                for (var ex = -1; ex <= 1; ++ex) {
                    var mx = qx + ex, my = qy + ey;
                    if (mx < 0 || my < 0 || mx >= w || my >= h || !coloured[my * w + mx]) continue;
                    var at = ((y0 + my) * stride + x0 + mx) * 4;
                    r += px[at];
                    g += px[at + 1];
                    b += px[at + 2];
                    ++count;
                }
            var to = ((y0 + qy) * stride + x0 + qx) * 4;
            px[to] = Math.floor((r + (count >> 1)) / count);
            px[to + 1] = Math.floor((g + (count >> 1)) / count);
            px[to + 2] = Math.floor((b + (count >> 1)) / count);
        }
        var next = [];
        for (var m = 0; m < ring.length; ++m) coloured[ring[m]] = 1;
        for (var m2 = 0; m2 < ring.length; ++m2) {
            var o = ring[m2], ox = o % w, oy = (o - ox) / w;
            for (var fy = -1; fy <= 1; ++fy)
                for (var fx = -1; fx <= 1; ++fx) {
                    var sx = ox + fx, sy = oy + fy;
                    if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
                    var q = sy * w + sx;
                    if (coloured[q] || seen[q]) continue;
                    seen[q] = 1;
                    next.push(q);
                }
        }
        ring = next;
    }
}

// The sprite's outermost pixels repeated one pixel outwards, corners too: bilinear filtering at its edge
// never reads a neighbour.
function cwExtrude(px, stride, height, x0, y0, w, h) {
    var copy = function (dx, dy, sx, sy) {
        if (dx < 0 || dy < 0 || dx >= stride || dy >= height) return;
        var d = (dy * stride + dx) * 4, s = (sy * stride + sx) * 4;
        px[d] = px[s];
        px[d + 1] = px[s + 1];
        px[d + 2] = px[s + 2];
        px[d + 3] = px[s + 3];
    };
    for (var y = 0; y < h; ++y) {
        copy(x0 - 1, y0 + y, x0, y0 + y);
        copy(x0 + w, y0 + y, x0 + w - 1, y0 + y);
    }
    for (var x = -1; x <= w; ++x) {
        var sx = Math.min(Math.max(x, 0), w - 1);
        copy(x0 + x, y0 - 1, x0 + sx, y0);
        copy(x0 + x, y0 + h, x0 + sx, y0 + h - 1);
    }
}

function cwCrc32(bytes, from, to) {
    var table = cwCrc32.table;
    if (!table) {
        table = cwCrc32.table = new Int32Array(256);
        for (var n = 0; n < 256; ++n) {
            var c = n;
            for (var k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
            table[n] = c;
        }
    }
    var crc = -1;
    for (var i = from; i < to; ++i) crc = table[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
    return (crc ^ -1) >>> 0;
}

// The zlib stream of `raw`: the browser's deflate where it has one, else stored blocks.
async function cwZlib(raw) {
    if (typeof CompressionStream === "function") {
        var stream = new Blob([raw]).stream().pipeThrough(new CompressionStream("deflate"));
        return new Uint8Array(await new Response(stream).arrayBuffer());
    }
    var blocks = Math.max(1, Math.ceil(raw.length / 65535));
    var out = new Uint8Array(2 + raw.length + blocks * 5 + 4);
    out[0] = 0x78;
    out[1] = 0x01;
    var at = 2, a = 1, b = 0;
    for (var i = 0; i < blocks; ++i) {
        var from = i * 65535, len = Math.min(65535, raw.length - from);
        out[at++] = i == blocks - 1 ? 1 : 0;
        out[at++] = len & 0xff;
        out[at++] = len >>> 8;
        out[at++] = ~len & 0xff;
        out[at++] = (~len >>> 8) & 0xff;
        out.set(raw.subarray(from, from + len), at);
        at += len;
    }
    for (var j = 0; j < raw.length; ++j) {
        a = (a + raw[j]) % 65521;
        b = (b + a) % 65521;
    }
    var adler = ((b << 16) | a) >>> 0;
    out[at++] = adler >>> 24;
    out[at++] = (adler >>> 16) & 0xff;
    out[at++] = (adler >>> 8) & 0xff;
    out[at++] = adler & 0xff;
    return out;
}

// An 8-bit RGBA PNG of the page, its rows unfiltered: the flat runs of the art deflate well as they are,
// and a page without filters decodes in half the time of one filtered by the left neighbour, in a
// frame of the game (the renderer decodes a page when it first draws from it).
async function cwPng(width, height, px) {
    var row = width * 4;
    var raw = new Uint8Array((row + 1) * height);
    for (var y = 0; y < height; ++y) raw.set(px.subarray(y * row, (y + 1) * row), y * (row + 1) + 1);
    var idat = await cwZlib(raw);
    var out = new Uint8Array(8 + 25 + 12 + idat.length + 12);
    var view = new DataView(out.buffer);
    out.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a], 0);
    var at = 8;
    var chunk = function (type, data) {
        view.setUint32(at, data.length);
        for (var k = 0; k < 4; ++k) out[at + 4 + k] = type.charCodeAt(k);
        out.set(data, at + 8);
        view.setUint32(at + 8 + data.length, cwCrc32(out, at + 4, at + 8 + data.length));
        at += 12 + data.length;
    };
    var head = new Uint8Array(13);
    var hv = new DataView(head.buffer);
    hv.setUint32(0, width);
    hv.setUint32(4, height);
    head.set([8, 6, 0, 0, 0], 8);
    chunk("IHDR", head);
    chunk("IDAT", idat);
    chunk("IEND", new Uint8Array(0));
    return out;
}

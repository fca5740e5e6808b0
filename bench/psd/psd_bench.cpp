// Measures the PSD engine: open (records only), open and decode every
// channel (in parallel and on one thread), peak memory of open and decode,
// PackBits and deflate throughput. Runs on a document it makes itself and
// on any PSD/PSB paths given.
//
//   psd_bench [--make-only PATH [WIDTH HEIGHT LAYERS]] [FILE...]
//   psd_bench --memory FILE    (internal: one open and decode, then prints peak memory)
//   psd_bench --convert-save FILE OUT
//       opens FILE, decodes every plane, saves it to OUT at 16 bits per
//       channel (8 when it has 16) and prints the memory before the save
//       and at its peak, in MB
//   psd_bench --convert-memory FILE OUT   (internal: the same save of the
//       document as opened, nothing decoded; prints the peak memory before
//       and after it, in KiB)
//   psd_bench --copy-memory FILE   (internal: copies the document three
//       times and saves one copy; prints the peak memory before and after,
//       in KiB)
//   psd_bench --thumbnail-memory SIDE WHAT   (internal: saves a SIDE x SIDE
//       document whose merged image was redrawn, without (WHAT 0) or with
//       (1) a thumbnail block, or only reduces its merged image into the
//       thumbnail's pixels (2), or draws its merged image anew from a layer
//       over the whole canvas and saves it (3); prints the memory before
//       and at the peak, in KiB, and the time in ms)
//
// Besides the figures of each document, the run prints the memory that a
// save in another depth takes over the opened document, and the memory
// that three copies of a document with a large embedded file take, and
// what the save of a large redrawn document takes over its planes, and
// the time edits of every layer of documents of many layers take, and
// what reading and writing the timeline of such documents takes.
#include "vemora/engine/codecs/deflate.hpp"
#include "vemora/engine/codecs/packbits.hpp"
#include "vemora/engine/image/image.hpp"
#include "vemora/engine/image/layer_image.hpp"
#include "vemora/engine/image/transform.hpp"
#include "vemora/engine/parallel.hpp"
#include "vemora/engine/psd/animation.hpp"
#include "vemora/engine/psd/document.hpp"
#include "vemora/engine/psd/thumbnail.hpp"
#include "support/measure.hpp"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace vemora::engine;
using namespace vemora::engine::psd;
using namespace vemora::bench;

namespace {

// Image-like rows: smooth gradients, flat areas and noise, so that RLE
// gets runs and literals as in real documents.
std::vector<std::uint8_t> image_plane(int w, int h, unsigned seed) {
    std::vector<std::uint8_t> p(static_cast<std::size_t>(w) * h);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* r = p.data() + static_cast<std::size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            const int band = (x / 64 + y / 64 + static_cast<int>(seed)) % 4;
            if (band == 0) r[x] = static_cast<std::uint8_t>(seed * 40);
            else if (band == 1) r[x] = static_cast<std::uint8_t>((x + y) / 8);
            else r[x] = static_cast<std::uint8_t>((x * 3 + y) / 4 + (rng() & 15));
        }
    }
    return p;
}

std::uint64_t decoded_bytes(const Document& d) {
    std::uint64_t n = 0;
    for (const Layer& l : d.layers())
        for (const Channel& c : l.channels()) n += c.format().plane_bytes();
    for (const Channel& c : d.merged()) n += c.format().plane_bytes();
    return n;
}

void make_document(const std::string& path, int w = 2800, int h = 2000, int layers = 4) {
    // By default about 60 MB: four full-size layers and the merged image,
    // RLE, plus small layers for a realistic record count.
    Document d = Document::create(w, h, ColorMode::RGB, 8, 4);
    d.set_merged_alpha(true);
    for (Channel& c : d.merged_mutable()) c.set_pixels(c.format(), image_plane(w, h, 7 + c.id()));
    for (int i = 0; i < layers; ++i) {
        Layer& l = d.add_layer("Layer " + std::to_string(i), Rect{0, 0, h, w});
        for (Channel& c : l.channels()) c.set_pixels(c.format(), image_plane(w, h, static_cast<unsigned>(i * 5 + c.id() + 1)));
    }
    for (int i = 0; i < 40; ++i) {
        Layer& l = d.add_layer("Small " + std::to_string(i), Rect{i * 40, i * 60, i * 40 + 90, i * 60 + 120});
        for (Channel& c : l.channels()) c.set_pixels(c.format(), image_plane(120, 90, static_cast<unsigned>(i + c.id() + 3)));
    }
    d.save(path);
}

void report_file(const std::string& path) {
    const auto size = fs::file_size(path);
    std::printf("\n%s (%.1f MB)\n", path.c_str(), size / 1e6);
    const double open_ms = best_ms(20, [&] { (void)Document::open(path); });
    Document d = Document::open(path);
    const double decoded = static_cast<double>(decoded_bytes(d));
    std::printf("  open, records only:        %8.3f ms  (%zu layers)\n", open_ms, d.layers().size());
    const double par = best_ms(5, [&] {
        Document x = Document::open(path);
        x.decode_all();
    });
    std::printf("  open + decode, %2u threads: %8.1f ms  (%.0f MB of pixels, %.2f GB/s)\n", worker_count(), par,
                decoded / 1e6, decoded / par / 1e6);
    const double serial = best_ms(3, [&] {
        Document x = Document::open(path);
        for (const Layer& l : x.layers())
            for (const Channel& c : l.channels()) c.decode();
        for (const Channel& c : x.merged()) c.decode();
    });
    std::printf("  open + decode, 1 thread:   %8.1f ms  (%.2f GB/s)\n", serial, decoded / serial / 1e6);
    const double rgba = best_ms(3, [&] {
        Document x = Document::open(path);
        (void)x.merged_rgba();
    });
    std::printf("  open + merged RGBA:        %8.1f ms\n", rgba);
    const double save = best_ms(3, [&] {
        MemoryStream out;
        d.save(out);
    });
    std::printf("  save unchanged (memory):   %8.1f ms\n", save);
    // Peak memory in a fresh process.
    std::string cmd = "'";
    cmd.append(fs::read_symlink("/proc/self/exe").string()).append("' --memory '").append(path).append("'");
    if (FILE* p = popen(cmd.c_str(), "r")) {
        long base = 0, peak = 0;
        if (std::fscanf(p, "%ld %ld", &base, &peak) == 2)
            std::printf("  peak memory of open + decode: %.0f MB over a %.0f MB start = %.2f x the decoded pixels\n",
                        (peak - base) / 1024.0, base / 1024.0, (peak - base) * 1024.0 / decoded);
        pclose(p);
    }
}

// Opens FILE as the image API does (nothing decoded) and saves it to OUT
// at 16 bits per channel (8 when it has 16).
// Returns the peak memory before the save, in KiB.
long convert_save(const std::string& file, const std::string& out, bool decode) {
    const auto loaded = image::load(file);
    auto* psd = dynamic_cast<image::PsdImage*>(loaded.get());
    if (!psd) throw std::runtime_error(file + " is no PSD or PSB document");
    if (decode) psd->document()->decode_all();
    const long before = peak_rss_kb();
    image::PsdOptions o;
    o.color_mode = psd->document()->color_mode();
    o.channel_bits_count = psd->document()->depth() == 16 ? 8 : 16;
    o.channels_count = psd->document()->header().channels;
    psd->save(out, image::SaveOptions{o});
    return before;
}

// Peak memory (KiB) of a run of this program with these arguments, before
// and after its work, as it prints them.
bool measured(const std::string& args, long& base, long& peak) {
    std::string cmd = "'";
    cmd.append(fs::read_symlink("/proc/self/exe").string()).append("' ").append(args);
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return false;
    const bool ok = std::fscanf(p, "%ld %ld", &base, &peak) == 2;
    pclose(p);
    return ok;
}

void convert_save_memory(const std::string& path) {
    const std::string out = path + ".16.psd";
    long base = 0, peak = 0;
    if (measured("--convert-memory '" + path + "' '" + out + "'", base, peak)) {
        const double written = static_cast<double>(fs::file_size(out));
        std::printf("  save at another depth, peak: %.0f MB over the opened %.0f MB = %.2f x the %.0f MB written\n",
                    (peak - base) / 1024.0, base / 1024.0, (peak - base) * 1024.0 / written, written / 1e6);
    }
    fs::remove(out);
}

// The document at `path`, copied three times (as copies of an image are
// made) and one copy saved.
void copy_memory(const std::string& path) {
    Document d = Document::open(path);
    const long base = peak_rss_kb();
    std::vector<Document> copies(3, d);
    copies[1].save(path + ".copy");
    std::printf("%ld %ld\n", base, peak_rss_kb());
    fs::remove(path + ".copy");
}

// The same for a document holding an embedded file of `mb` megabytes.
void copy_memory_line(int mb) {
    const fs::path file = fs::temp_directory_path() / ("vemora-psd-bench-copy-" + std::to_string(::getpid()) + ".psd");
    {
        Document d = Document::create(256, 256, ColorMode::RGB, 8, 3);
        std::vector<std::uint8_t> payload(static_cast<std::size_t>(mb) << 20);
        std::mt19937 rng(5);
        for (auto& b : payload) b = static_cast<std::uint8_t>(rng());
        d.add_layer("Layer 1", Rect{0, 0, 256, 256});
        d.global_blocks().set_data(fourcc("lnk2"), std::move(payload));
        d.save(file.string());
    }
    long base = 0, peak = 0;
    if (measured("--copy-memory '" + file.string() + "'", base, peak))
        std::printf("\nthree copies of a document with a %d MB embedded file, one saved: %.0f MB over the opened "
                    "%.0f MB = %.2f x the embedded file\n",
                    mb, (peak - base) / 1024.0, base / 1024.0, (peak - base) / 1024.0 / mb);
    fs::remove(file);
}

// A side x side RGB document with a small layer and a merged image set
// anew. `what` 0 saves it, 1 saves it holding a thumbnail block (which the
// save redraws from the merged image), 2 only reduces the merged image
// into the thumbnail's pixels as that save does.
void thumbnail_save(int side, int what) {
    const fs::path file =
        fs::temp_directory_path() / ("vemora-psd-bench-thumb-" + std::to_string(::getpid()) + ".psd");
    Document d = Document::create(side, side, ColorMode::RGB, 8, 3);
    Layer& l = d.add_layer("Layer 1", Rect{0, 0, 256, 256});
    for (Channel& c : l.channels()) c.set_pixels(c.format(), image_plane(256, 256, static_cast<unsigned>(c.id() + 2)));
    for (Channel& c : d.merged_mutable()) c.set_pixels(c.format(), image_plane(side, side, 7 + c.id()));
    if (what == 1) {
        Thumbnail t;
        t.format = 1;
        d.resources().set(t);
    }
    if (what == 3) {
        Layer& all = d.add_layer("Layer 2", Rect{0, 0, side, side});
        for (Channel& c : all.channels()) c.set_pixels(c.format(), image_plane(side, side, static_cast<unsigned>(c.id() + 4)));
    }
    // The peak from here on: the building above reached higher than the
    // planes it keeps.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long base = peak_rss_kb();
    const auto t = Clock::now();
    if (what == 2)
        (void)thumbnail_pixels(*d.merged_rows());
    else if (what == 3)
        image::refresh_merged(d, true);
    if (what != 2) d.save(file.string());
    const double ms = ms_since(t);
    std::printf("%ld %ld %.1f\n", base, peak_rss_kb(), ms);
    fs::remove(file);
}

// One thumbnail_save in a fresh process: its memory before and at the
// peak, in KiB, and its time.
bool thumbnail_run(int side, int what, long& base, long& peak, double& ms) {
    const std::string cmd = "'" + fs::read_symlink("/proc/self/exe").string() + "' --thumbnail-memory " +
                            std::to_string(side) + " " + std::to_string(what);
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return false;
    const bool ok = std::fscanf(p, "%ld %ld %lf", &base, &peak, &ms) == 3;
    pclose(p);
    return ok;
}

void thumbnail_save_line(int side) {
    long base[3] = {}, peak[3] = {};
    double ms[3] = {};
    for (int what = 0; what < 3; ++what)
        if (!thumbnail_run(side, what, base[what], peak[what], ms[what])) return;
    std::printf("\nthe thumbnail of a redrawn %dx%d RGB document (%.0f MB held): %.0f MB, %.0f ms; its save without "
                "a thumbnail block %.0f MB, %.0f ms, with one %.0f MB, %.0f ms\n",
                side, side, base[2] / 1024.0, (peak[2] - base[2]) / 1024.0, ms[2], (peak[0] - base[0]) / 1024.0,
                ms[0], (peak[1] - base[1]) / 1024.0, ms[1]);
}

// The save of a large document whose merged image was redrawn: what it
// takes over the planes held is a band of them, not the planes packed.
void large_save_line(int side) {
    long base = 0, peak = 0;
    double ms = 0;
    if (!thumbnail_run(side, 0, base, peak, ms)) return;
    std::printf("\nthe save of a redrawn %dx%d RGB document: %.0f MB over the %.0f MB held, %.0f ms\n", side, side,
                (peak - base) / 1024.0, base / 1024.0, ms);
    if (!thumbnail_run(side, 3, base, peak, ms)) return;
    std::printf("its merged image drawn anew from a layer over the canvas, then saved: %.0f MB over the %.0f MB held, "
                "%.0f ms\n",
                (peak - base) / 1024.0, base / 1024.0, ms);
}

// Edits of documents of 100, 500 and 2000 layers through a view of each
// (a group among them): every layer's opacity set, each edit noticed by
// the document, and the layer list set reversed; each edit costs the same
// whatever the number of layers.
void many_layer_edits() {
    std::printf("\nedits of every layer through its view\n");
    for (int count : {100, 500, 2000}) {
        Document d = Document::create(1000, 1000, ColorMode::RGB, 8, 3);
        d.add_group("group");
        for (int i = 0; i < count; ++i)
            d.add_layer("Layer " + std::to_string(i + 1),
                        Rect{i % 40 * 20, i / 40 * 20, i % 40 * 20 + 20, i / 40 * 20 + 20});
        auto image = std::make_shared<image::PsdImage>(std::make_shared<Document>(std::move(d)));
        std::vector<std::shared_ptr<image::LayerImage>> views;
        for (std::size_t i = 0; i < image->document()->layers().size(); ++i)
            views.push_back(image->layer(image->document()->layers().share(i)));
        int round = 0;
        const double opacity = best_ms(3, [&] {
            ++round;
            for (const auto& v : views) {
                v->record().set_opacity(static_cast<std::uint8_t>(100 + round));
                v->appearance_changed();
            }
        });
        // The group's two records stay at the bottom, in their order.
        std::vector<std::shared_ptr<image::LayerImage>> reversed(views.begin(), views.begin() + 2);
        reversed.insert(reversed.end(), views.rbegin(), views.rend() - 2);
        const double reorder = best_ms(3, [&] { (void)image->set_layers(reversed); });
        std::printf("  %4d layers: opacity of each %.2f ms (%.4f ms a layer), the list set reversed %.2f ms\n", count,
                    opacity, opacity / count, reorder);
    }
}

// The timeline of documents of 100, 500 and 2000 layers, each layer with
// a state in each of 10 frames: read, and written after one frame's delay
// changed; both grow with the layers, not with their square.
void many_layer_timeline() {
    std::printf("\ntimeline of documents of many layers, 10 frames\n");
    for (int count : {100, 500, 2000}) {
        Document d = Document::create(200, 200, ColorMode::RGB, 8, 3);
        for (int i = 0; i < count; ++i) d.add_layer("Layer " + std::to_string(i + 1), Rect{0, 0, 10, 10});
        animation::Timeline t;
        for (int k = 0; k < 10; ++k) {
            animation::Frame f;
            f.id = 1000 + k;
            f.delay = 10;
            for (const Layer& l : d.layers())
                if (const auto id = l.layer_id()) f.layer_states.push_back({static_cast<std::int32_t>(*id), {}});
            t.frames.push_back(std::move(f));
        }
        t.write(d);
        const double read = best_ms(3, [&] { (void)animation::Timeline::read(d); });
        int round = 0;
        const double write = best_ms(3, [&] {
            animation::Timeline now = animation::Timeline::read(d);
            now.frames[0].delay = 20 + ++round;
            now.write(d);
        });
        std::printf("  %4d layers: read %.2f ms, a delay edit read and written %.2f ms\n", count, read, write);
    }
}

void codec_throughput() {
    std::printf("\ncodecs, one thread\n");
    const int w = 4000, h = 3000;
    const std::vector<std::uint8_t> plane = image_plane(w, h, 3);
    std::vector<std::uint8_t> packed(codecs::packbits_bound(w) * h);
    std::vector<std::size_t> sizes(h);
    const double enc = best_ms(5, [&] {
        std::size_t o = 0;
        for (int y = 0; y < h; ++y) o += sizes[y] = codecs::packbits_encode(plane.data() + y * w, w, packed.data() + o);
    });
    std::vector<std::uint8_t> out(plane.size());
    const double dec = best_ms(5, [&] {
        std::size_t o = 0;
        for (int y = 0; y < h; ++y) {
            codecs::packbits_decode(packed.data() + o, sizes[y], out.data() + y * w, w);
            o += sizes[y];
        }
    });
    std::size_t total = 0;
    for (auto s : sizes) total += s;
    std::printf("  PackBits encode: %6.2f GB/s, decode: %6.2f GB/s (%.0f%% of the raw size)\n", plane.size() / enc / 1e6,
                plane.size() / dec / 1e6, 100.0 * total / plane.size());
    if (out != plane) std::printf("  PackBits round trip FAILED\n");
    const std::vector<std::uint8_t> z = codecs::zlib_deflate(plane, 6);
    const double inflate_libdeflate = best_ms(5, [&] { codecs::zlib_inflate(z, out); });
    const double inflate_zlib = best_ms(5, [&] {
        uLongf n = static_cast<uLongf>(out.size());
        uncompress(out.data(), &n, z.data(), static_cast<uLong>(z.size()));
    });
    std::printf("  inflate, libdeflate: %6.2f GB/s, zlib: %6.2f GB/s (output bytes per second)\n",
                plane.size() / inflate_libdeflate / 1e6, plane.size() / inflate_zlib / 1e6);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc == 3 && std::string(argv[1]) == "--memory") {
            const long base = peak_rss_kb();
            Document d = Document::open(argv[2]);
            d.decode_all();
            std::printf("%ld %ld\n", base, peak_rss_kb());
            return 0;
        }
        if ((argc == 3 || argc == 6) && std::string(argv[1]) == "--make-only") {
            if (argc == 6)
                make_document(argv[2], std::stoi(argv[3]), std::stoi(argv[4]), std::stoi(argv[5]));
            else
                make_document(argv[2]);
            return 0;
        }
        if (argc == 4 && std::string(argv[1]) == "--convert-save") {
            const long before = convert_save(argv[2], argv[3], true);
            std::printf("before the save: %.0f MB, peak: %.0f MB\n", before / 1024.0, peak_rss_kb() / 1024.0);
            return 0;
        }
        if (argc == 4 && std::string(argv[1]) == "--convert-memory") {
            const long base = convert_save(argv[2], argv[3], false);
            std::printf("%ld %ld\n", base, peak_rss_kb());
            return 0;
        }
        if (argc == 4 && std::string(argv[1]) == "--thumbnail-memory") {
            thumbnail_save(std::stoi(argv[2]), std::stoi(argv[3]));
            return 0;
        }
        if (argc == 3 && std::string(argv[1]) == "--copy-memory") {
            copy_memory(argv[2]);
            return 0;
        }
        const fs::path made = fs::temp_directory_path() / ("vemora-psd-bench-" + std::to_string(::getpid()) + ".psd");
        make_document(made.string());
        report_file(made.string());
        convert_save_memory(made.string());
        for (int i = 1; i < argc; ++i) {
            report_file(argv[i]);
            convert_save_memory(argv[i]);
        }
        fs::remove(made);
        copy_memory_line(200);
        thumbnail_save_line(8000);
        large_save_line(12000);
        many_layer_edits();
        many_layer_timeline();
        codec_throughput();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "psd_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}

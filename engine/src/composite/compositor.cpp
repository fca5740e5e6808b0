// The public face of the compositor: planning once, rendering regions as
// row sources whose bands are composited in parallel.
#include "render.hpp"

#include "vemora/engine/error.hpp"
#include "vemora/engine/imaging/feather.hpp"
#include "vemora/engine/parallel.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>

namespace vemora::engine::composite {

using detail::intersect;
using detail::native_model;
using detail::Node;
using detail::SharedEffects;
using detail::Worker;

namespace {

std::size_t native_sample_size(int depth) {
    return sample_size(sample_type_of_depth(depth));
}

PixelFormat native_pixel_format(const Compositor::Plan& plan) {
    const auto model = native_model(plan.mode);
    if (!model || color_channels(*model) != plan.channels)
        throw NotSupportedException(
            "Rows in the document's own colour are available for gray, RGB, CMYK and Lab "
            "documents; use RGBA rows for this one.");
    return {*model, true, sample_type_of_depth(plan.depth)};
}

// Turns composited tiles into output rows: the document's own samples, or
// RGBA through the document's colour conversion.
class Output {
public:
    Output(const Compositor::Plan& plan, bool native, SampleType type) : plan_(plan), native_(native), type_(type) {}

    std::size_t pixel_size() const {
        const int n = plan_.channels + 1;
        return native_ ? static_cast<std::size_t>(n) * native_sample_size(plan_.depth) : 4 * sample_size(type_);
    }
    PixelFormat format() const {
        return native_ ? native_pixel_format(plan_) : PixelFormat{ColorModel::RGB, true, type_};
    }

    // Row y of the tile into dst.
    void row(const Tile& t, int y, std::uint8_t* dst, std::vector<std::uint8_t>& scratch) const {
        const int n = plan_.channels, w = t.width(), depth = plan_.depth;
        const std::size_t ss = native_sample_size(depth);
        auto put = [&](float v, std::uint8_t* p) {
            if (depth == 32) {
                std::memcpy(p, &v, 4);
            } else if (depth == 16) {
                // In double: float has too few fraction bits at this scale.
                const std::uint16_t s = static_cast<std::uint16_t>(std::clamp(double(v), 0.0, 1.0) * 65535.0 + 0.5);
                std::memcpy(p, &s, 2);
            } else {
                *p = static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
            }
        };
        if (native_) {
            // CMYK is stored as what is left of the ink; rasters count ink.
            const bool ink = plan_.mode == psd::ColorMode::CMYK;
            const std::size_t px = static_cast<std::size_t>(n + 1) * ss;
            for (int c = 0; c <= n; ++c) {
                const float* r = t.row(c, y);
                const bool flip = ink && c < n;
                for (int x = 0; x < w; ++x)
                    put(flip ? 1 - r[x] : r[x],
                        dst + static_cast<std::size_t>(x) * px + static_cast<std::size_t>(c) * ss);
            }
            return;
        }
        // Planar samples at the document's depth, then the colour conversion.
        // A bitmap's colour is packed 8 pixels a byte, its alpha a byte a pixel.
        const std::size_t plane = depth == 1 ? (static_cast<std::size_t>(w) + 7) / 8 : static_cast<std::size_t>(w) * ss;
        const std::size_t alpha_plane = depth == 1 ? static_cast<std::size_t>(w) : plane;
        scratch.assign(plane * static_cast<std::size_t>(n) + alpha_plane, 0);
        const std::uint8_t* planes[17];
        for (int c = 0; c <= n; ++c) {
            std::uint8_t* p = scratch.data() + static_cast<std::size_t>(c) * plane;
            planes[c] = p;
            const float* r = t.row(c, y);
            if (depth == 1 && c < n) {
                for (int x = 0; x < w; ++x)
                    if (r[x] >= 0.5f) p[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
            } else if (depth == 1) {
                for (int x = 0; x < w; ++x)
                    p[x] = static_cast<std::uint8_t>(std::clamp(r[x], 0.0f, 1.0f) * 255.0f + 0.5f);
            } else {
                for (int x = 0; x < w; ++x) put(r[x], p + static_cast<std::size_t>(x) * ss);
            }
        }
        // Bitmap documents carry an 8-bit alpha; other depths their own.
        if (depth == 1) {
            plan_.converter->convert_row(planes, nullptr, static_cast<std::size_t>(w), dst, type_);
            const std::uint8_t* a = planes[n];
            for (int x = 0; x < w; ++x) {
                const float v = a[x] / 255.0f;
                std::uint8_t* px = dst + static_cast<std::size_t>(x) * 4 * sample_size(type_) + 3 * sample_size(type_);
                if (type_ == SampleType::UInt8)
                    *px = a[x];
                else if (type_ == SampleType::UInt16) {
                    const std::uint16_t s = static_cast<std::uint16_t>(a[x] * 257);
                    std::memcpy(px, &s, 2);
                } else {
                    std::memcpy(px, &v, 4);
                }
            }
            return;
        }
        plan_.converter->convert_row(planes, planes[n], static_cast<std::size_t>(w), dst, type_);
    }

private:
    const Compositor::Plan& plan_;
    bool native_;
    SampleType type_;
};

struct Slot {
    std::unique_ptr<Worker> worker;
    Tile tile;
    std::vector<std::uint8_t> scratch;
};

}  // namespace

// Workers idle between renders: the planes they draw and composite with
// are large, and making them again for every render costs more than the
// drawing of some layers.
struct detail::WorkerPool {
    std::mutex mutex;
    std::vector<std::unique_ptr<Slot>> idle;
    std::vector<detail::SharedEffects> drawn;  // the planes of effects drawn ahead
};

namespace {

// What compositing a band needs, shared with the tasks that composite the
// bands of a window ahead of the reader.
struct Bands {
    Bands(std::shared_ptr<const Compositor::Plan> p, const Node* s, psd::Rect r, bool native, SampleType type)
        : plan(std::move(p)), solo(s), region(r), output(*plan, native, type) {}
    Bands(const Bands&) = delete;
    Bands& operator=(const Bands&) = delete;
    ~Bands() {
        keep_workers();
        // No worker is left to read the effects drawn ahead: their planes
        // serve the next render.
        if (plan->workers && !fx.empty()) {
            std::lock_guard<std::mutex> lock(plan->workers->mutex);
            if (plan->workers->drawn.empty()) plan->workers->drawn.swap(fx);
        }
    }

    // The idle workers go back to the plan's pool, as many as may work at
    // once (the rest are dropped).
    void keep_workers() {
        std::vector<std::unique_ptr<Slot>> done;
        {
            std::lock_guard<std::mutex> lock(slots_mutex);
            done.swap(free_slots);
        }
        if (!plan->workers) return;
        detail::WorkerPool& pool = *plan->workers;
        const std::size_t most = std::max<std::size_t>(1, worker_count());
        for (std::unique_ptr<Slot>& s : done) {
            s->worker->idle();
            std::lock_guard<std::mutex> lock(pool.mutex);
            if (pool.idle.size() >= most) break;
            pool.idle.push_back(std::move(s));
        }
    }

    std::shared_ptr<const Compositor::Plan> plan;
    const Node* solo;
    psd::Rect region;
    Output output;
    int band = 64;
    // Rows composited at once within a band (a band's layer effects are
    // drawn once for all its strips): low enough for the working tiles to
    // stay in the processor's caches.
    int strip = 64;
    std::size_t row_bytes = 0;

    // With several workers, the effects of the top layers are drawn ahead,
    // chunk of rows by chunk, each once and as many at once as there are
    // workers; every worker then blends them into the strips it takes.
    int chunk = 0;  // 0: effects are drawn band by band by each worker
    std::vector<SharedEffects> fx;
    std::atomic<std::size_t> fx_next{0};
    std::size_t fx_done = 0;  // under slots_mutex
    std::condition_variable fx_drawn;
    std::exception_ptr fx_error;

    // The rows of the chunk that holds output row `y` (of the region).
    psd::Rect chunk_of(int y) const {
        const std::int64_t top = std::int64_t(region.top) + y / chunk * chunk;
        return {static_cast<std::int32_t>(top), region.left,
                static_cast<std::int32_t>(std::min<std::int64_t>(top + chunk, region.bottom)), region.right};
    }

    // Draws effects ahead until none is left.
    void draw_ahead() {
        std::unique_ptr<Slot> s;
        for (std::size_t i = fx_next.fetch_add(1); i < fx.size(); i = fx_next.fetch_add(1)) {
            std::exception_ptr failed;
            try {
                check_cancelled();
                if (!s) s = take_slot();
                s->worker->draw_kept(*fx[i].node, fx[i].area, fx[i].kept);
            } catch (...) {
                failed = std::current_exception();
            }
            std::lock_guard<std::mutex> lock(slots_mutex);
            if (failed && !fx_error) fx_error = failed;
            if (++fx_done == fx.size()) fx_drawn.notify_all();
        }
        if (s) give_slot(std::move(s));
    }

    std::mutex slots_mutex;
    std::vector<std::unique_ptr<Slot>> free_slots;  // a worker each, made once

    std::unique_ptr<Slot> take_slot() {
        {
            std::lock_guard<std::mutex> lock(slots_mutex);
            if (!free_slots.empty()) {
                std::unique_ptr<Slot> s = std::move(free_slots.back());
                free_slots.pop_back();
                return s;
            }
        }
        std::unique_ptr<Slot> s;
        if (plan->workers) {
            detail::WorkerPool& pool = *plan->workers;
            std::lock_guard<std::mutex> lock(pool.mutex);
            if (!pool.idle.empty()) {
                s = std::move(pool.idle.back());
                pool.idle.pop_back();
            }
        }
        if (!s) {
            s = std::make_unique<Slot>();
            s->worker = std::make_unique<Worker>(*plan);
        }
        s->worker->share(chunk > 0 ? &fx : nullptr);
        return s;
    }
    void give_slot(std::unique_ptr<Slot> s) {
        std::lock_guard<std::mutex> lock(slots_mutex);
        free_slots.push_back(std::move(s));
    }
};

// Output rows [top, top + rows) composited band by band, by any number of
// threads at once: each takes the next band not yet taken.
struct Window {
    int top = 0, rows = 0, bands = 0;
    std::vector<std::uint8_t> cache;
    std::atomic<int> next{0};
    std::mutex mutex;
    std::condition_variable idle;
    int active = 0;  // threads inside work()
    std::exception_ptr error;
};

void render_band(Bands& b, Window& w, int i, Slot& s) {
    const int y0 = w.top + i * b.band, y1 = std::min(w.top + w.rows, y0 + b.band);
    s.worker->begin_band(b.chunk > 0 ? b.chunk_of(y0)
                                     : psd::Rect{b.region.top + y0, b.region.left, b.region.top + y1, b.region.right});
    for (int t0 = y0; t0 < y1; t0 += b.strip) {
        const int t1 = std::min(y1, t0 + b.strip);
        const psd::Rect area{b.region.top + t0, b.region.left, b.region.top + t1, b.region.right};
        s.tile.reset(area, b.plan->channels);
        if (b.solo)
            s.worker->composite_solo(*b.solo, s.tile);
        else
            s.worker->composite_document(s.tile);
        for (int y = 0; y < t1 - t0; ++y)
            b.output.row(s.tile, y, w.cache.data() + static_cast<std::size_t>(t0 - w.top + y) * b.row_bytes, s.scratch);
    }
    s.worker->begin_band({});
}

// Composites bands of the window until none is left; the first error stops
// the bands not yet taken.
void work(Bands& b, Window& w) {
    {
        std::lock_guard<std::mutex> lock(w.mutex);
        if (w.next.load(std::memory_order_relaxed) >= w.bands) return;
        ++w.active;
    }
    std::unique_ptr<Slot> s;
    std::exception_ptr failed;
    try {
        for (int i = w.next.fetch_add(1, std::memory_order_relaxed); i < w.bands;
             i = w.next.fetch_add(1, std::memory_order_relaxed)) {
            check_cancelled();
            if (!s) s = b.take_slot();
            render_band(b, w, i, *s);
        }
    } catch (...) {
        failed = std::current_exception();
        w.next.store(w.bands, std::memory_order_relaxed);
    }
    if (s) b.give_slot(std::move(s));
    std::lock_guard<std::mutex> lock(w.mutex);
    if (failed && !w.error) w.error = failed;
    if (--w.active == 0) w.idle.notify_all();
}

// Waits until no thread composites bands of the window.
void wait_idle(Window& w) {
    std::unique_lock<std::mutex> lock(w.mutex);
    w.idle.wait(lock, [&] { return w.active == 0; });
}

class CompositeRows final : public RowSource {
public:
    CompositeRows(std::shared_ptr<const Compositor::Plan> plan, const Node* solo, psd::Rect region, bool native,
                  SampleType type)
        : bands_(std::make_shared<Bands>(std::move(plan), solo, region, native, type)) {
        const Compositor::Plan& p = *bands_->plan;
        const int w = std::max<int>(1, static_cast<int>(region.width()));
        int band = p.options.band_rows > 0 ? p.options.band_rows : std::clamp(32768 / w, 1, 256);
        bands_->strip = band;
        slots_ = std::max(1u, worker_count());
        // Effects read around each band: taller bands read less again, as
        // long as every worker still has a couple of bands (layers with
        // effects cost more in some bands than in others, and a worker done
        // with its band takes another). The band is composited in strips,
        // so that its height costs the layers without effects nothing.
        if (p.options.band_rows <= 0 && p.effect_reach > 0) {
            const int h = static_cast<int>(region.height());
            const int bands = 2 * static_cast<int>(slots_);
            const int shared = (h + bands - 1) / bands;
            if (slots_ > 1 && !solo) share_effects(band);
            if (bands_->chunk == 0) band = std::max(band, std::min({256, 2 * p.effect_reach, shared}));
        }
        bands_->band = band;
        bands_->row_bytes = bands_->output.pixel_size() * static_cast<std::size_t>(region.width());
        // With workers, the window after the one being read is composited
        // meanwhile: both share the memory one window would have.
        ahead_allowed_ = slots_ > 1;
        if (ahead_allowed_) window_bytes_ /= 2;
    }

    // Lists the effects of the top layers to draw ahead, chunk by chunk,
    // when what they hold stays within bounds; the bands are then strips.
    void share_effects(int strip) {
        Bands& b = *bands_;
        const Compositor::Plan& p = *b.plan;
        b.chunk = std::max(1, (std::min(256, 2 * p.effect_reach) + strip - 1) / strip) * strip;
        // What the last render drew ahead lends its planes to this one.
        if (p.workers) {
            std::lock_guard<std::mutex> lock(p.workers->mutex);
            b.fx.swap(p.workers->drawn);
        }
        std::size_t listed = 0;
        std::size_t bytes = 0;
        for (const Node& n : p.roots) {
            if (!n.visible || !n.effects) continue;
            const psd::Rect e = intersect(n.extent, b.region);
            if (e.empty()) continue;
            bytes += static_cast<std::size_t>(e.width()) * static_cast<std::size_t>(e.height()) *
                     (n.effects->effects.size() + 2) * sizeof(float);
            if (bytes > buffer_budget(std::size_t(256) << 20)) break;
            for (int y = (e.top - b.region.top) / b.chunk * b.chunk; b.region.top + y < e.bottom; y += b.chunk) {
                const psd::Rect a = intersect(b.chunk_of(y), n.extent);
                if (a.empty()) continue;
                if (listed == b.fx.size()) b.fx.emplace_back();
                SharedEffects& f = b.fx[listed++];
                f.node = &n;
                f.area = a;
            }
        }
        b.fx.resize(listed);
        if (b.fx.empty() || bytes > buffer_budget(std::size_t(256) << 20)) {
            b.fx.clear();
            b.chunk = 0;
            return;
        }
        // The largest first, so that the small ones fill in at the end.
        std::stable_sort(b.fx.begin(), b.fx.end(), [](const SharedEffects& x, const SharedEffects& y) {
            return x.area.width() * x.area.height() > y.area.width() * y.area.height();
        });
    }

    // Draws the effects listed ahead, with every worker, and waits for them.
    void draw_effects_ahead() {
        Bands& b = *bands_;
        const std::size_t helpers = std::min<std::size_t>(slots_ - 1, b.fx.size());
        for (std::size_t t = 0; t < helpers; ++t) post_task([bands = bands_] { bands->draw_ahead(); }, true);
        b.draw_ahead();
        std::unique_lock<std::mutex> lock(b.slots_mutex);
        b.fx_drawn.wait(lock, [&] { return b.fx_done == b.fx.size(); });
        if (b.fx_error) std::rethrow_exception(b.fx_error);
    }

    ~CompositeRows() override {
        // Tasks still queued find no band left; the ones inside a band
        // finish it before the document may go.
        for (const std::shared_ptr<Window>& w : {ahead_, current_}) {
            if (!w) continue;
            w->next.store(w->bands, std::memory_order_relaxed);
            wait_idle(*w);
        }
        bands_->keep_workers();
    }

    int width() const override { return static_cast<int>(bands_->region.width()); }
    int height() const override { return static_cast<int>(bands_->region.height()); }
    PixelFormat format() const override { return bands_->output.format(); }

    void read_rows(int y, int count, std::uint8_t* dst, std::size_t dst_stride) override {
        if (y < 0 || count < 0 || y > height() - count)
            throw ArgumentOutOfRangeException("Rows " + std::to_string(y) + ".." + std::to_string(y + count) +
                                              " are outside the image.");
        const std::size_t rb = bands_->row_bytes;
        const int band = bands_->band;
        while (count > 0) {
            if (!current_ || y < current_->top || y >= current_->top + current_->rows)
                load_window(y / band * band, y % band + count);
            const Window& w = *current_;
            const int n = std::min(count, w.top + w.rows - y);
            for (int i = 0; i < n; ++i)
                std::memcpy(dst + static_cast<std::size_t>(i) * dst_stride,
                            w.cache.data() + static_cast<std::size_t>(y - w.top + i) * rb, rb);
            dst += static_cast<std::size_t>(n) * dst_stride;
            y += n;
            count -= n;
        }
    }

private:
    // Output rows a window holds at most.
    std::size_t window_bytes_ = buffer_budget(std::size_t(16) << 20);

    // A window of bands from row `top` on, its bands queued for `helpers`
    // workers: the rows asked for, but at least a few bands per worker, so
    // that a round ends with little waiting for the last band.
    std::shared_ptr<Window> start(int top, int asked, std::size_t helpers) {
        const int h = height(), band = bands_->band;
        const std::size_t rb = bands_->row_bytes;
        const int budget =
            static_cast<int>(std::min<std::size_t>(window_bytes_ / std::max<std::size_t>(rb, 1), 1 << 20));
        const int least = 4 * static_cast<int>(slots_) * band;
        const int rows = std::max(std::min(std::max(asked, least), budget), band);
        auto w = std::make_shared<Window>();
        w->top = top;
        w->rows = std::min(h - top, (rows + band - 1) / band * band);
        w->bands = (w->rows + band - 1) / band;
        w->cache.swap(spare_);
        w->cache.resize(rb * static_cast<std::size_t>(w->rows));
        const std::size_t tasks = std::min<std::size_t>(helpers, static_cast<std::size_t>(w->bands));
        // Ahead of the tasks queued: what waits on these rows (an encoder's
        // blocks) is queued behind them.
        for (std::size_t t = 0; t < tasks; ++t)
            post_task([bands = bands_, w] { work(*bands, *w); }, true);
        return w;
    }

    // Makes the window from row `top` on the current one, composited, and
    // starts the one after it, which the workers take up as soon as they
    // find no band of this one left.
    void load_window(int top, int asked) {
        if (!effects_drawn_) {
            // Once, before any strip (a failure is raised again).
            if (!bands_->fx.empty()) draw_effects_ahead();
            effects_drawn_ = true;
        }
        std::shared_ptr<Window> w;
        if (ahead_ && ahead_->top == top) {
            w = std::move(ahead_);
        } else {
            if (ahead_) {
                // Not the rows read next: its bands are dropped.
                ahead_->next.store(ahead_->bands, std::memory_order_relaxed);
                wait_idle(*ahead_);
                ahead_.reset();
            }
            w = start(top, asked, slots_ - 1);  // and this thread
        }
        // The rows before are read: their cache serves the window after.
        if (current_) {
            spare_.swap(current_->cache);
            current_.reset();
        }
        const int after = w->top + w->rows;
        if (ahead_allowed_ && after < height()) ahead_ = start(after, w->rows, slots_ - 1);
        // This thread takes part, then waits for the bands others took.
        work(*bands_, *w);
        wait_idle(*w);
        if (w->error) std::rethrow_exception(w->error);
        current_ = std::move(w);
    }

    std::shared_ptr<Bands> bands_;
    unsigned slots_ = 1;
    bool ahead_allowed_ = false;
    bool effects_drawn_ = false;
    std::shared_ptr<Window> current_, ahead_;
    std::vector<std::uint8_t> spare_;  // the cache of the window before, for the next
};

psd::Rect canvas_of(const psd::Document& d) {
    return {0, 0, static_cast<std::int32_t>(d.height()), static_cast<std::int32_t>(d.width())};
}

psd::Rect checked_region(std::optional<psd::Rect> region, const psd::Rect& fallback) {
    if (!region) return fallback;
    if (region->bottom < region->top || region->right < region->left)
        throw ArgumentException("The region's bottom and right must not lie above or left of its top and left.");
    return *region;
}

}  // namespace

Compositor::Compositor(const psd::Document& document, CompositeOptions options) {
    auto plan = std::make_shared<Plan>();
    plan->document = &document;
    plan->options = std::move(options);
    plan->build();
    plan->workers = std::make_shared<detail::WorkerPool>();
    plan_ = std::move(plan);
}

Compositor::~Compositor() = default;
Compositor::Compositor(Compositor&&) noexcept = default;
Compositor& Compositor::operator=(Compositor&&) noexcept = default;

const psd::Document& Compositor::document() const {
    return *plan_->document;
}
const std::vector<std::string>& Compositor::report() const {
    return plan_->report;
}
PixelFormat Compositor::native_format() const {
    return native_pixel_format(*plan_);
}

std::unique_ptr<RowSource> Compositor::rows(SampleType type, std::optional<psd::Rect> region) const {
    return std::make_unique<CompositeRows>(plan_, nullptr, checked_region(region, canvas_of(*plan_->document)), false,
                                           type);
}

std::unique_ptr<RowSource> Compositor::native_rows(std::optional<psd::Rect> region) const {
    (void)native_pixel_format(*plan_);  // refuses the colour modes without a raster model
    return std::make_unique<CompositeRows>(plan_, nullptr, checked_region(region, canvas_of(*plan_->document)), true,
                                           SampleType::UInt8);
}

Raster Compositor::render(SampleType type, std::optional<psd::Rect> region) const {
    return read_all(*rows(type, region));
}

namespace {
const Node& node_of(const Compositor::Plan& plan, std::size_t layer_index) {
    if (layer_index >= plan.by_layer.size())
        throw ArgumentOutOfRangeException("Layer " + std::to_string(layer_index) +
                                          " does not exist (the document has " + std::to_string(plan.by_layer.size()) +
                                          " layer records).");
    const Node* n = plan.by_layer[layer_index];
    if (const auto out = plan.unplanned.find(layer_index); out != plan.unplanned.end())
        throw NotSupportedException(*out->second);
    if (n && n->refused) throw NotSupportedException(*n->refused);
    if (!n)
        throw ArgumentException("Layer record " + std::to_string(layer_index) + " ends a group; it has no appearance.");
    return *n;
}
}  // namespace

psd::Rect Compositor::layer_extent(std::size_t layer_index) const {
    const Node& n = node_of(*plan_, layer_index);
    return n.extent == detail::everywhere ? canvas_of(*plan_->document) : n.extent;
}

std::unique_ptr<RowSource> Compositor::layer_rows(std::size_t layer_index, SampleType type,
                                                  std::optional<psd::Rect> region) const {
    const Node& n = node_of(*plan_, layer_index);
    return std::make_unique<CompositeRows>(plan_, &n, checked_region(region, layer_extent(layer_index)), false, type);
}

Raster Compositor::render_layer(std::size_t layer_index, SampleType type, std::optional<psd::Rect> region) const {
    return read_all(*layer_rows(layer_index, type, region));
}

namespace {
// A node stripped of all that acts on its pixels but, when asked, its
// vector mask, rendered alone in a plan of its own.
Raster render_alone(const std::shared_ptr<Compositor::Plan>& plan_of, const Node& n, SampleType type,
                    const psd::Rect& region, bool keep_vector_mask) {
    Node bare = n;
    bare.clipped.clear();
    bare.user_mask.reset();
    if (!keep_vector_mask) bare.vector_mask.reset();
    bare.blend_if.reset();
    bare.excluded_channels.clear();
    bare.effects.reset();
    bare.opacity = bare.fill = 1;
    bare.mode = BlendMode::Normal;
    bare.knockout = detail::Knockout::None;
    bare.dissolve = false;
    bare.visible = true;
    bare.transparency_shapes = true;
    bare.extent = bare.bounds;
    auto plan = std::make_shared<Compositor::Plan>(*plan_of);
    plan->workers.reset();  // theirs work for the other plan
    plan->effect_reach = 0;
    plan->roots.push_back(std::move(bare));
    const Node* solo = &plan->roots.back();
    CompositeRows rows(plan, solo, region, false, type);
    return read_all(rows);
}
}  // namespace

std::optional<Raster> Compositor::layer_content(std::size_t layer_index, SampleType type,
                                                const psd::Rect& region) const {
    const Node& n = node_of(*plan_, layer_index);
    if (n.kind != Node::Kind::Pixels || region.empty()) return std::nullopt;
    return render_alone(plan_, n, type, region, false);
}

std::optional<Compositor::Shape> Compositor::layer_shape(std::size_t layer_index, SampleType type) const {
    const Node& n = node_of(*plan_, layer_index);
    if (n.kind != Node::Kind::Pixels) return std::nullopt;
    psd::Rect area = n.bounds;
    if (n.vector_mask && !n.vector_mask->invert && n.vector_mask->density >= 1)
        area = detail::intersect(
            area, detail::inflate(n.vector_mask->path->extent(), imaging::feather_reach(n.vector_mask->feather)));
    if (area == detail::everywhere) area = canvas_of(*plan_->document);
    if (area.empty()) return std::nullopt;
    return Shape{render_alone(plan_, n, type, area, true), area};
}

void Compositor::composite(Tile& tile) const {
    if (tile.color_channels() != plan_->channels) tile.reset(tile.area(), plan_->channels);
    Worker w(*plan_);
    w.composite_document(tile);
}

Raster render_frame(const psd::animation::Timeline& timeline, const psd::Document& document, std::size_t index,
                    const CompositeOptions& options) {
    const psd::Document frame = timeline.frame_document(document, index);
    return Compositor(frame, options).render(SampleType::UInt8);
}

}  // namespace vemora::engine::composite

// The smart-object service of a document: layers made into a smart object,
// copies of smart objects, and every smart object embedded or drawn anew.
#include "api/layers/smart_object_layer.hpp"
#include "api/psd/palette.hpp"
#include "api/psd/psd_image.hpp"
#include "gen/interop/layers/fileformats/psd/layers/smartobjects/smart_object_layer_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/smartobjects/smart_object_type_model.hpp"
#include "gen/interop/psd/fileformats/psd/psd_image_model.hpp"
#include "gen/interop/psd/fileformats/psd/smart_object_provider_model.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/image/smart_object.hpp"

#include <algorithm>

namespace vemora::interop::api::fileformats::psd {

namespace epsd = engine::psd;
using layers::smartobjects::SmartObjectLayer;

// The provider refers to its document weakly and does not keep it alive. The document can thus be
// gone altogether, or still held somewhere but disposed, and the two are told apart here. The
// returned pointer keeps the document alive for the rest of the call.
std::shared_ptr<PsdImage> SmartObjectProviderModel::required_document() const {
    std::shared_ptr<PsdImage> doc = document.lock();
    if (!doc) throw engine::ObjectDisposedException("The document of the smart-object provider is gone.");
    if (doc->is_disposed()) object_disposed(*doc);
    return doc;
}

// Each read makes a new provider. It relies on shared_from_this, so the image must already be
// owned by a shared_ptr.
std::shared_ptr<SmartObjectProvider> PsdImage::get_SmartObjectProvider() {
    auto provider = std::make_shared<SmartObjectProvider>();
    provider->document = std::static_pointer_cast<PsdImage>(shared_from_this());
    return provider;
}

namespace {

// The smart-object layers of a document, bottom first.
std::vector<std::shared_ptr<SmartObjectLayer>> smart_layers(PsdImage& doc) {
    std::vector<std::shared_ptr<SmartObjectLayer>> out;
    // layer_at gives a model of the record's own kind, so the cast yields null for other layers
    // and they drop out.
    for (std::size_t i = 0; i < doc.document().layers().size(); ++i)
        if (auto l = std::dynamic_pointer_cast<SmartObjectLayer>(doc.layer_at(i))) out.push_back(std::move(l));
    return out;
}

// The layers at `indices` replaced by one smart-object layer of them, in
// the place of the topmost.
std::shared_ptr<SmartObjectLayer> convert(PsdImage& doc, std::vector<std::size_t> indices) {
    epsd::Document& d = doc.document();
    std::vector<std::shared_ptr<layers::Layer>> models;
    for (std::size_t i : indices) {
        // Every index is checked before the insert below, so a number out of range throws while
        // the layer list is still as it was.
        if (i >= d.layers().size())
            throw engine::ArgumentOutOfRangeException("A layer number is out of range. (Parameter 'layerNumbers')");
        // The models are taken now because the indices no longer lead to these layers once the
        // list is replaced.
        models.push_back(doc.layer_at(i));
    }
    const epsd::Layer made = engine::image::smart_object_of_layers(d, indices);
    // The indices come in the caller's order, so the topmost has to be searched for.
    const std::size_t top = *std::max_element(indices.begin(), indices.end());
    // Inserting just above the topmost chosen layer leaves all chosen indices valid. With five
    // layers and indices 1 and 3, the new record goes to 4 and the old layer 4 moves to 5.
    d.layers().insert(d.layers().begin() + static_cast<std::ptrdiff_t>(top + 1), made);
    // The record's identity is kept, not its index, which shifts when the chosen layers below it
    // go.
    const std::shared_ptr<epsd::Layer> added = d.layers().share(top + 1);
    std::vector<std::shared_ptr<engine::image::LayerImage>> keep;
    for (std::size_t i = 0; i < d.layers().size(); ++i) {
        // In the example, 1 and 3 are left out and 0, 2, 4 and 5 are kept, so the new layer ends
        // up at index 2.
        const bool chosen = i <= top && std::find(indices.begin(), indices.end(), i) != indices.end();
        if (!chosen) keep.push_back(doc.psd().layer(d.layers().share(i)));
    }
    doc.psd().set_layers(keep);
    // Callers may still hold models of the replaced layers; these lose their owner, as their
    // records have left the document.
    for (const auto& m : models) m->set_owner(nullptr);
    for (std::size_t i = 0; i < d.layers().size(); ++i)
        if (d.layers().share(i) == added) {
            // If the model is of another kind, the search runs on and ends in the exception below.
            auto layer = std::dynamic_pointer_cast<SmartObjectLayer>(doc.layer_at(i));
            if (layer) return layer;
        }
    throw engine::InvalidOperationException("The new smart object is not found in the document.");
}

}  // namespace

// Takes layers by number. Only negative numbers are refused here; the upper bound is checked in
// convert.
std::shared_ptr<SmartObjectLayer> SmartObjectProvider::call_000_ConvertToSmartObject(
    const std::shared_ptr<Array<int32_t>>& layer_numbers) {
    if (!layer_numbers) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'layerNumbers')");
    const std::shared_ptr<PsdImage> doc = required_document();
    std::vector<std::size_t> indices;
    for (std::int32_t n : layer_numbers->items) {
        // This has to come before the cast to size_t, which would turn -1 into a huge index.
        if (n < 0)
            throw engine::ArgumentOutOfRangeException("A layer number is out of range. (Parameter 'layerNumbers')");
        // Repeated numbers count once, in the order first seen: 2, 0, 2 becomes 2, 0.
        if (std::find(indices.begin(), indices.end(), static_cast<std::size_t>(n)) == indices.end())
            indices.push_back(static_cast<std::size_t>(n));
    }
    return convert(*doc, std::move(indices));
}

// Takes layers by model. Each is looked up by the identity of its record, so an equal-looking
// layer of another document does not match.
std::shared_ptr<SmartObjectLayer> SmartObjectProvider::call_001_ConvertToSmartObject(
    const std::shared_ptr<Array<std::shared_ptr<layers::Layer>>>& layers) {
    if (!layers) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'layers')");
    const std::shared_ptr<PsdImage> doc = required_document();
    std::vector<std::size_t> indices;
    epsd::Document& d = doc->document();
    for (const auto& layer : layers->items) {
        if (!layer) throw engine::ArgumentNullException("A layer is null. (Parameter 'layers')");
        // The layer count is no valid index and so stands for "not found".
        std::size_t at = d.layers().size();
        for (std::size_t i = 0; i < d.layers().size(); ++i)
            if (d.layers().share(i) == layer->record_ref()) at = i;
        if (at == d.layers().size()) throw engine::ArgumentException("A layer is not of this document.");
        if (std::find(indices.begin(), indices.end(), at) == indices.end()) indices.push_back(at);
    }
    return convert(*doc, std::move(indices));
}

// Works on a list of layers gathered beforehand, which also keeps their models alive while they
// are changed. An exception from one layer ends the loop, and the layers before it stay embedded.
void SmartObjectProvider::call_000_EmbedAllLinked() {
    const std::shared_ptr<PsdImage> doc = required_document();
    for (const auto& layer : smart_layers(*doc))
        if (layer->get_ContentType() == layers::smartobjects::SmartObjectType::AVAILABLE_LINKED)
            layer->call_000_EmbedLinked();
}

// Layers whose content is neither embedded nor an available link are passed over without an error.
void SmartObjectProvider::call_000_UpdateAllModifiedContent() {
    const std::shared_ptr<PsdImage> doc = required_document();
    for (const auto& layer : smart_layers(*doc)) {
        const auto kind = layer->get_ContentType();
        if (kind == layers::smartobjects::SmartObjectType::EMBEDDED ||
            kind == layers::smartobjects::SmartObjectType::AVAILABLE_LINKED)
            layer->call_000_UpdateModifiedContent();
    }
}

std::shared_ptr<SmartObjectLayer> SmartObjectProvider::call_000_NewSmartObjectViaCopy(
    const std::shared_ptr<SmartObjectLayer>& source_layer) {
    if (!source_layer) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'sourceLayer')");
    const std::shared_ptr<PsdImage> doc = required_document();
    // Both sides must share the very same engine document, because the copy is made by the layer
    // itself, within its own document.
    if (source_layer->document_ref() != doc->document_ref())
        throw engine::ArgumentException("The layer is not of this document.");
    return source_layer->call_000_NewSmartObjectViaCopy();
}

}  // namespace vemora::interop::api::fileformats::psd

// The frame of a packet: header and trailer processing instructions, the
// x:xmpmeta element with its toolkit, the rdf:RDF element with its
// namespaces.
#pragma once

#include "gen/interop/xmp/xmp/xmp_header_pi_base.hpp"
#include "gen/interop/xmp/xmp/xmp_meta_base.hpp"
#include "gen/interop/xmp/xmp/xmp_rdf_root_base.hpp"
#include "gen/interop/xmp/xmp/xmp_trailer_pi_base.hpp"
#include "vemora/engine/formats/xmp.hpp"

namespace vemora::interop::api::xmp {

class XmpHeaderPiModel : public gen::XmpHeaderPiBase {
public:
    String guid{std::string(engine::formats::xmp::kDefaultPacketId)};
};

class XmpTrailerPiModel : public gen::XmpTrailerPiBase {
public:
    bool writable = true;
};

// The toolkit is the x:xmptk attribute among the others.
class XmpMetaModel : public gen::XmpMetaBase {
public:
    static constexpr const char* kToolkitAttribute = "x:xmptk";
};

class XmpRdfRootModel : public gen::XmpRdfRootBase {
public:
    std::vector<std::pair<std::string, std::string>> namespaces;
};

}  // namespace vemora::interop::api::xmp

// Two value types named Version, in Vemora.PSD.Alpha and Vemora.PSD.Beta
// (the generator's test description): each has its own delegates, type
// identity and model, and one converts from the other.
#include "gen/interop/one/alpha/version_model.hpp"
#include "gen/interop/two/beta/version_model.hpp"
#include "vemora/interop/object.hpp"
#include "vemora/interop/records.hpp"

#include <gtest/gtest.h>

#include <cstdint>

extern "C" int vemora_clr_assembly_resolve(const char* type_key, const char* member_key, void** out);

namespace {

using namespace vemora::interop;

constexpr const char* kAlpha = "WrpNs_Vemora.WrpNs_PSD.WrpNs_Alpha.WrpCs_Version_1A000002";
constexpr const char* kBeta = "WrpNs_Vemora.WrpNs_PSD.WrpNs_Beta.WrpCs_Version_1B000002";

template <class Signature>
Signature* member(const char* type_key, const char* member_key) {
    void* fn = nullptr;
    return vemora_clr_assembly_resolve(type_key, member_key, &fn) == 0 ? reinterpret_cast<Signature*>(fn) : nullptr;
}

TEST(SameSimpleNames, EachVersionIsItsOwnType) {
    void* alpha = member<void*(std::int32_t)>(kAlpha, "ctor_000_Version")(3);
    ASSERT_NE(alpha, nullptr);
    void* next = member<void*(void*)>(kAlpha, "call_000_Next")(alpha);
    EXPECT_EQ(member<std::int32_t(void*)>(kAlpha, "get_Major")(next), 4);

    VariantArg next_arg{variant_tags::ColHandle, 0, next};
    void* beta = member<void*(const VariantArg*)>(kBeta, "call_000_FromAlpha")(&next_arg);
    ASSERT_NE(beta, nullptr);
    EXPECT_EQ(member<std::int32_t(void*)>(kBeta, "get_Number")(beta), 40);

    EXPECT_STREQ(deref_handle(alpha).type().full_name(), "Vemora.PSD.Alpha.Version");
    EXPECT_STREQ(deref_handle(beta).type().full_name(), "Vemora.PSD.Beta.Version");
    EXPECT_NE(deref_handle(alpha).type().identity(), deref_handle(beta).type().identity());
    VariantArg beta_arg{variant_tags::ColHandle, 0, beta};
    auto beta_accepts = member<std::int32_t(const VariantArg*)>(kBeta, "btp_IsAssignable");
    EXPECT_EQ(beta_accepts(&next_arg), 0);
    EXPECT_EQ(beta_accepts(&beta_arg), 1);
    EXPECT_TRUE((member<bool(void*, const VariantArg*)>(kBeta, "call_000_Same")(beta, &beta_arg)));

    for (void* handle : {alpha, next, beta}) release_handle(handle);
}

}  // namespace

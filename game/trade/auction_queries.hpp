#pragma once
// AuctionQueries: the two read-only questions the auction house answers on the server, the
// browse (the offers themselves) and the summary (one row per item template), over the
// listings it holds in memory, with the filter a client sent. Every filter field is checked
// where it is read: the template through the checked item loader, the text cut to
// MAX_TEXT_CODE_POINTS at a code point. Both also give every listing of the asking account (its
// own listings). Pure functions over records; main thread of the server.
#include <cstdint>
#include <string>

#include "engine/core/variant.hpp"

namespace velmora::game {

class ItemData;

class AuctionQueries {
public:
    static constexpr size_t MAX_RESULTS = 80;
    static constexpr size_t MAX_SUMMARY = 400;
    static constexpr size_t MAX_TEXT_CODE_POINTS = 64;
    // The most slot number a filter may name (the pets' kind).
    static constexpr int64_t MAX_SLOT = 10;

    // A client's filter, read once.
    struct Filter {
        std::string template_path;    // normalised, or empty for any
        bool template_named = false;  // a template was named (even one that does not exist)
        std::string category;
        int64_t slot = -1;
        std::string text;  // trimmed, lower case
    };
    static Filter read_filter(const engine::Variant& filters);

    // The listing's item passes the filter; a listing whose template is gone never does.
    static bool matches(const engine::Variant& listing, const Filter& filter);

    // What a client sees of a listing, for `account` at `now` (unix seconds).
    static engine::Variant public_listing(const engine::Variant& listing, const std::string& account, int64_t now);
    // Price divided by the larger of 1 and the quantity.
    static double unit_price(const engine::Variant& listing);

    struct Reply {
        engine::Variant results = engine::Variant::array();
        engine::Variant mine = engine::Variant::array();
    };
    static Reply browse(const engine::Variant& listings, const std::string& account, const Filter& filter, int64_t now);
    static Reply summary(const engine::Variant& listings, const std::string& account, const Filter& filter,
                         int64_t now);

    // Lower case of ASCII and of the Latin-1 letters French writes; anything else as it is.
    static std::string lower(std::string_view text);
    // Names compared as a person reads them: case aside, digits as numbers.
    static bool natural_less(const std::string& a, const std::string& b);
};

}  // namespace velmora::game

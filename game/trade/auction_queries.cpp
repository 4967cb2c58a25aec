// AuctionQueries: filters, browse and summary over the auction listings.
#include "game/trade/auction_queries.hpp"

#include <algorithm>
#include <cctype>
#include <limits>
#include <map>
#include <unordered_map>
#include <vector>

#include "game/data/item_data.hpp"
#include "game/data/json_value.hpp"
#include "game/text/chat_text.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

using engine::Variant;

namespace {

// Gives the text under key, or an empty string for a non-object, a missing key or a value that is
// no string. The bound is four times max_bytes: with 16, a 64 byte text comes back whole and a 65
// byte one comes back empty, never cut.
std::string text_member(const Variant& object, std::string_view key, size_t max_bytes) {
    const Variant* v = object.is_object() ? JsonValue::member(object, key) : nullptr;
    if (!v || !v->is_string()) return {};
    const std::string& s = v->get_ref<const std::string&>();
    return s.size() > max_bytes * 4 ? std::string() : s;
}

int64_t int_member(const Variant& object, std::string_view key, int64_t otherwise) {
    const Variant* v = object.is_object() ? JsonValue::member(object, key) : nullptr;
    return v ? JsonValue::to_int64(*v).value_or(otherwise) : otherwise;
}

// Never below 1, so unit_price can divide by it. A listing without an item or a count is a single
// unit, and a stored 0 or -3 counts as 1 too.
int64_t quantity_of(const Variant& listing) {
    const Variant* item = JsonValue::member(listing, "item");
    return item ? std::max<int64_t>(1, int_member(*item, "quantity", 1)) : 1;
}

// What one query learns of each template once, not once per listing.
struct Known {
    // Null records a template that gave no model, so it is not tried again for the next listing of
    // the same path.
    std::shared_ptr<const ItemData> model;
    std::string french;   // lower case
    std::string english;  // lower case, empty without an entry
    // Set once both names are filled. An empty english can be a final answer, so it could not
    // serve as the sign itself.
    bool named = false;
};
using Memo = std::unordered_map<std::string, Known>;

// Finds or fills the memo entry of the listing's template; null when there is no usable path or no
// model. The pointer stays good while the memo grows, as unordered_map does not move its elements,
// but it must not outlive the memo.
Known* known_of(const Variant& listing, Memo& memo) {
    const Variant* item = JsonValue::member(listing, "item");
    if (!item || !item->is_object()) return nullptr;
    const Variant* path_v = JsonValue::member(*item, "template_path");
    if (!path_v || !path_v->is_string()) return nullptr;
    const std::string& path = path_v->get_ref<const std::string&>();
    auto it = memo.find(path);
    if (it == memo.end()) {
        Known k;
        k.model = path.empty() || path.size() > 512 ? nullptr : ItemData::load_template(path);
        it = memo.emplace(path, std::move(k)).first;
    }
    return it->second.model ? &it->second : nullptr;
}

// listing points into the array the query was given, so that array must stay unchanged until the
// reply is built.
struct Ranked {
    double unit;
    int64_t id;
    const Variant* listing;
};

// Cheapest first; equal unit prices by listing id, so the answer never depends on the
// order the file happens to hold.
bool cheaper(const Ranked& a, const Ranked& b) {
    if (a.unit != b.unit) return a.unit < b.unit;
    return a.id < b.id;
}

}  // namespace

std::string AuctionQueries::lower(std::string_view text) {
    std::string out(text);
    for (size_t i = 0; i < out.size(); ++i) {
        // tolower is only defined for unsigned char values and EOF; a plain char may be negative.
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (c < 0x80) {
            out[i] = static_cast<char>(std::tolower(c));
        } else if (c == 0xC3 && i + 1 < out.size()) {
            // U+00C0..U+00DE, the multiplication sign aside, are the capitals of U+00E0..U+00FE.
            unsigned char n = static_cast<unsigned char>(out[i + 1]);
            // Only the second UTF-8 byte changes, so the length stays the same: É is C3 89, and 89
            // + 20 gives C3 A9, é.
            if (n >= 0x80 && n <= 0x9E && n != 0x97) out[i + 1] = static_cast<char>(n + 0x20);
            ++i;
        }
    }
    return out;
}

// Walks both lowered names together, comparing runs of digits by value and everything else byte by
// byte. "Potion 9" comes before "Potion 10". Names differing only in case or leading zeros are
// less in neither direction, so a sort needs a further key.
bool AuctionQueries::natural_less(const std::string& a, const std::string& b) {
    const std::string x = lower(a), y = lower(b);
    size_t i = 0, j = 0;
    while (i < x.size() && j < y.size()) {
        if (std::isdigit(static_cast<unsigned char>(x[i])) && std::isdigit(static_cast<unsigned char>(y[j]))) {
            size_t ie = i, je = j;
            while (ie < x.size() && std::isdigit(static_cast<unsigned char>(x[ie]))) ++ie;
            while (je < y.size() && std::isdigit(static_cast<unsigned char>(y[je]))) ++je;
            // Leading zeros go, but one digit stays, so "000" is compared as "0".
            std::string_view nx = std::string_view(x).substr(i, ie - i), ny = std::string_view(y).substr(j, je - j);
            while (nx.size() > 1 && nx[0] == '0') nx.remove_prefix(1);
            while (ny.size() > 1 && ny[0] == '0') ny.remove_prefix(1);
            // Without leading zeros the longer run is the larger number, and runs of equal length
            // compare as text. Nothing is converted to an integer, so a long run cannot overflow.
            if (nx.size() != ny.size()) return nx.size() < ny.size();
            if (nx != ny) return nx < ny;
            // Equal numbers may be written with different lengths: past "07" and "7", i moves by
            // two and j by one.
            i = ie;
            j = je;
            continue;
        }
        if (x[i] != y[j]) return static_cast<unsigned char>(x[i]) < static_cast<unsigned char>(y[j]);
        ++i;
        ++j;
    }
    // What is left is compared, not the full lengths, because i and j may differ here: "a07" and
    // "a7" both have nothing left and count as equal.
    return x.size() - i < y.size() - j;
}

AuctionQueries::Filter AuctionQueries::read_filter(const Variant& filters) {
    Filter f;
    const std::string path = text_member(filters, "template", 512);
    if (!path.empty()) {
        // Tells "no template asked" from "asked but not loaded". Both leave template_path empty,
        // and passes() refuses every listing only in the second case.
        f.template_named = true;
        // Only a path the checked loader accepts can equal a listing's; anything else
        // matches nothing.
        if (auto model = ItemData::load_template(path)) f.template_path = model->record_path();
    }
    f.category = text_member(filters, "category", 16);
    // Anything below -1 means any slot. A number too high becomes MAX_SLOT + 1, so 999 turns into
    // 11 and is not mistaken for slot 10.
    f.slot = std::clamp<int64_t>(int_member(filters, "slot", -1), -1, MAX_SLOT + 1);
    // text_member lets 256 bytes through, room for 64 code points of four bytes each, and the cut
    // then counts code points. Lowering here is what lets passes() compare with lowered names.
    f.text = lower(ChatText::strip(
        ChatText::cut(text_member(filters, "text", MAX_TEXT_CODE_POINTS), static_cast<int>(MAX_TEXT_CODE_POINTS))));
    return f;
}

namespace {

// Each test can only refuse, so all the set fields must agree. known.model must not be null, which
// known_of ensures. A category word that is not tested here narrows nothing.
bool passes(Known& known, const AuctionQueries::Filter& filter) {
    const ItemData& model = *known.model;
    if (filter.template_named && (filter.template_path.empty() || model.record_path() != filter.template_path))
        return false;
    const std::string& c = filter.category;
    // Leaves the results empty while browse and summary still fill mine, which they gather ahead
    // of the filter.
    if (c == "none") return false;
    if (c == "equipment" && (model.category != ItemData::Category::EQUIPMENT || model.is_cosmetic)) return false;
    if (c == "cosmetic" && !model.is_cosmetic) return false;
    if (c == "potion" && model.category != ItemData::Category::POTION) return false;
    if (c == "resource" && model.category != ItemData::Category::RESOURCE) return false;
    if (filter.slot >= 0 &&
        (model.category != ItemData::Category::EQUIPMENT || static_cast<int64_t>(model.equip_slot) != filter.slot))
        return false;
    if (filter.text.empty()) return true;
    Known& k = known;
    // The names are lowered at the first text search that gets this far, then reused for the other
    // listings of the template.
    if (!k.named) {
        k.french = AuctionQueries::lower(model.item_name);
        k.english = AuctionQueries::lower(Loc::english(model.item_name));
        k.named = true;
    }
    return k.french.find(filter.text) != std::string::npos ||
           (!k.english.empty() && k.english.find(filter.text) != std::string::npos);
}

}  // namespace

bool AuctionQueries::matches(const Variant& listing, const Filter& filter) {
    Memo memo;
    Known* known = known_of(listing, memo);
    return known && passes(*known, filter);
}

double AuctionQueries::unit_price(const Variant& listing) {
    return static_cast<double>(int_member(listing, "price", 0)) / static_cast<double>(quantity_of(listing));
}

Variant AuctionQueries::public_listing(const Variant& listing, const std::string& account, int64_t now) {
    const int64_t created = int_member(listing, "created", 0);
    constexpr int64_t duration = 60LL * 24 * 3600;
    // The test comes first because created + duration could overflow. With created 1000 and now
    // 5184600, 1000 + 5184000 - 5184600 leaves 400 seconds; a negative rest is sent as 0.
    const int64_t left = created > std::numeric_limits<int64_t>::max() - duration ? duration : created + duration - now;
    const Variant* item = JsonValue::member(listing, "item");
    return Variant{{"id", int_member(listing, "id", 0)},
                   {"item", item ? *item : Variant::object()},
                   {"price", int_member(listing, "price", 0)},
                   {"seller_name", text_member(listing, "seller_name", 256)},
                   {"mine", text_member(listing, "seller", 256) == account},
                   {"expires_in", std::max<int64_t>(0, left)}};
}

AuctionQueries::Reply AuctionQueries::browse(const Variant& listings, const std::string& account, const Filter& filter,
                                             int64_t now) {
    Reply reply;
    Memo memo;
    std::vector<Ranked> found;
    for (const Variant& listing : listings) {
        if (!listing.is_object()) continue;
        // An empty account is skipped, as it would equal the empty text read from a listing
        // without a seller.
        if (!account.empty() && text_member(listing, "seller", 256) == account)
            reply.mine.push_back(public_listing(listing, account, now));
        Known* known = known_of(listing, memo);
        if (known && passes(*known, filter))
            found.push_back({unit_price(listing), int_member(listing, "id", 0), &listing});
    }
    // The lots below rely on this order as much as the plain list does.
    std::sort(found.begin(), found.end(), cheaper);
    std::shared_ptr<const ItemData> named =
        filter.template_path.empty() ? nullptr : ItemData::load_template(filter.template_path);
    if (named && named->stackable) {
        // One entry per lot size: the cheapest, with how many of that size are on sale.
        std::map<int64_t, std::pair<const Variant*, int64_t>> lots;
        for (const Ranked& r : found) {
            // The first listing of a size stays, and the sort makes it the cheapest. Lots of 10 at
            // 500 and 450 and a single at 60 give two entries: 1 at 60 with count 1, and 10 at 450
            // with count 2.
            auto [it, fresh] = lots.try_emplace(quantity_of(*r.listing), r.listing, 0);
            ++it->second.second;
        }
        for (const auto& [quantity, lot] : lots) {
            Variant entry = public_listing(*lot.first, account, now);
            entry["lot_count"] = lot.second;
            reply.results.push_back(std::move(entry));
        }
        return reply;
    }
    for (size_t i = 0; i < found.size() && i < MAX_RESULTS; ++i)
        reply.results.push_back(public_listing(*found[i].listing, account, now));
    return reply;
}

AuctionQueries::Reply AuctionQueries::summary(const Variant& listings, const std::string& account, const Filter& filter,
                                              int64_t now) {
    Reply reply;
    struct Group {
        int64_t count = 0;
        // Infinity lets the first listing's price win the min without a special case.
        double min_price = std::numeric_limits<double>::infinity();
        int64_t level = 0;
        std::string name;
    };
    std::map<std::string, Group> groups;
    Memo memo;
    for (const Variant& listing : listings) {
        if (!listing.is_object()) continue;
        if (!account.empty() && text_member(listing, "seller", 256) == account)
            reply.mine.push_back(public_listing(listing, account, now));
        Known* known = known_of(listing, memo);
        if (!known || !passes(*known, filter)) continue;
        const std::shared_ptr<const ItemData>& model = known->model;
        // Grouped by the path the model reports, not the one written in the listing, so spellings
        // that lead to the same record share a row.
        auto [it, fresh] = groups.try_emplace(model->record_path());
        if (fresh) {
            it->second.level = model->level_required;
            it->second.name = model->item_name;
        }
        ++it->second.count;
        it->second.min_price = std::min(it->second.min_price, unit_price(listing));
    }
    // Points into groups, which must not change from here on.
    std::vector<std::pair<std::string, const Group*>> order;
    for (const auto& [path, group] : groups) order.emplace_back(path, &group);
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        if (a.second->level != b.second->level) return a.second->level < b.second->level;
        // Asked both ways: when neither name is less they read alike, and the path, unique as a
        // map key, settles the order.
        if (natural_less(a.second->name, b.second->name)) return true;
        if (natural_less(b.second->name, a.second->name)) return false;
        return a.first < b.first;
    });
    // Cut after the sort, so the rows dropped are those of the highest levels.
    for (size_t i = 0; i < order.size() && i < MAX_SUMMARY; ++i)
        reply.results.push_back(Variant{{"template", order[i].first},
                                        {"count", order[i].second->count},
                                        {"min_price", order[i].second->min_price}});
    return reply;
}

}  // namespace velmora::game

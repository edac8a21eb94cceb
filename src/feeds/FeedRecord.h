/*
 * Maps JSON to C++ values at compile time: decode() picks a Codec by type, and the record codec
 * applies each Field of fields() in turn, choosing a further Codec for the member. Lists, maps and
 * records recurse this way, passing down a Path that links back to the caller's. The first bad
 * value throws DecodeFailure, so no partly filled record gets out. encode(), equal() and hash()
 * take the same route through the codecs, so a new member type needs one Codec specialization with
 * read, write, equal and hash.
 */
#pragma once
// Feed records: plain structs whose static fields() list (JSON key, member)
// pairs in declared order. One generic reader walks that list with strict
// type checks; the same list gives encoding, equality and hashing.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Engine.h"

namespace FeedRecord {

using Value = Engine::Value;

template <class Record, class Member>
struct Field {
    // A view, not a copy: the key text must outlive the Field, as the string literals in fields()
    // do.
    std::string_view key;
    Member Record::*member;
};

template <class Record, class Member>
constexpr Field<Record, Member> field(std::string_view key, Member Record::*member) {
    return {key, member};
}

// Having a static fields() is all it takes to be handled as a record; there is no base class or
// registration.
template <class T>
concept Record = requires { T::fields(); };

// Where a value sits in the reply, kept as a chain on the stack and only
// written out when decoding fails.
struct Path {
    // Points into the caller's stack frame, so a Path is only usable while the decode that made it
    // is running. DecodeFailure turns it into text at once for that reason.
    const Path* parent = nullptr;
    std::string_view key;
    std::size_t index = 0;
    bool isIndex = false;

    std::string text() const;
};

// The decoder's failure; its text names the JSON path of the bad value.
class DecodeFailure : public std::runtime_error {
public:
    DecodeFailure(const Path& at, const std::string& problem);
    explicit DecodeFailure(const std::string& message) : std::runtime_error(message) {}
};

// Marked noreturn so that a read function can end with this call and need no return value after
// it.
[[noreturn]] void mismatch(const Path& at, const char* expected, const Value& found);
bool sameText(const std::string& a, const std::string& b);
std::size_t textHash(const std::string& text);
// The reply bytes as a JSON document; DecodeFailure when they are not JSON.
Value parse(std::string_view bytes);

// The result depends on the order of the calls, so the same values mixed in another sequence
// generally give another seed.
inline void mix(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

// Declared without a body: a member type that has no specialization stops the build instead of
// being read loosely.
template <class T>
struct Codec;

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <>
struct Codec<std::string> {
    static std::string read(const Value& v, const Path& at) {
        if (!v.is_string()) mismatch(at, "text", v);
        return v.get_ref<const std::string&>();
    }
    static Value write(const std::string& s) { return s; }
    static bool equal(const std::string& a, const std::string& b) { return sameText(a, b); }
    static void hash(const std::string& s, std::size_t& seed) { mix(seed, textHash(s)); }
};

// A whole number within the signed 64-bit range: 7 and 7.0, never 7.5, "7" or true.
template <>
struct Codec<std::int64_t> {
    static std::int64_t read(const Value& v, const Path& at) {
        // is_number_integer() is also true for unsigned values, so those are sent to the branch
        // below, where the upper bound is checked.
        if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<std::int64_t>();
        if (v.is_number_unsigned()) {
            auto u = v.get<std::uint64_t>();
            // A larger value falls through to the mismatch at the end instead of wrapping to a
            // negative number.
            if (u <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(u);
        } else if (v.is_number_float()) {
            double d = v.get<double>();
            // 2^63 itself is out of range; -2^63 is in.
            if (std::isfinite(d) && d == std::floor(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
                return static_cast<std::int64_t>(d);
        }
        mismatch(at, "a whole number", v);
    }
    static Value write(std::int64_t n) { return n; }
    static bool equal(std::int64_t a, std::int64_t b) { return a == b; }
    static void hash(std::int64_t n, std::size_t& seed) { mix(seed, std::hash<std::int64_t>{}(n)); }
};

template <>
struct Codec<double> {
    static double read(const Value& v, const Path& at) {
        if (!v.is_number()) mismatch(at, "a number", v);
        return v.get<double>();
    }
    static Value write(double d) { return d; }
    static bool equal(double a, double b) { return a == b; }
    // 0.0 and -0.0 compare equal but may differ in bits, so both are hashed as 0.0.
    static void hash(double d, std::size_t& seed) { mix(seed, std::hash<double>{}(d == 0.0 ? 0.0 : d)); }
};

template <>
struct Codec<bool> {
    static bool read(const Value& v, const Path& at) {
        if (!v.is_boolean()) mismatch(at, "true or false", v);
        return v.get<bool>();
    }
    static Value write(bool b) { return b; }
    static bool equal(bool a, bool b) { return a == b; }
    static void hash(bool b, std::size_t& seed) { mix(seed, b ? 1 : 2); }
};

// Only as a list element: null stands for an element without a value.
// Optional fields are handled where the key is looked up.
template <class T>
struct Codec<std::optional<T>> {
    // An optional record field does not come through here to be read, but its comparison and
    // hashing do use this codec.
    static std::optional<T> read(const Value& v, const Path& at) {
        if (v.is_null()) return std::nullopt;
        return Codec<T>::read(v, at);
    }
    // Writes null instead of skipping, so the elements after it keep their positions: 1, none, 3
    // becomes [1, null, 3].
    static Value write(const std::optional<T>& o) { return o ? Codec<T>::write(*o) : Value(nullptr); }
    static bool equal(const std::optional<T>& a, const std::optional<T>& b) {
        if (a.has_value() != b.has_value()) return false;
        return !a || Codec<T>::equal(*a, *b);
    }
    static void hash(const std::optional<T>& o, std::size_t& seed) {
        // The presence mark keeps an absent value apart from a present 0 or empty text.
        mix(seed, o ? 1 : 0);
        if (o) Codec<T>::hash(*o, seed);
    }
};

template <class T>
struct Codec<std::vector<T>> {
    static std::vector<T> read(const Value& v, const Path& at) {
        if (!v.is_array()) mismatch(at, "a list", v);
        std::vector<T> out;
        out.reserve(v.size());
        std::size_t i = 0;
        for (const auto& element : v) {
            // Each element gets its own link with its position, so a failure in the third one
            // reads as [2]. The link dies with the loop turn, after the element is decoded.
            Path here{&at, {}, i++, true};
            out.push_back(Codec<T>::read(element, here));
        }
        return out;
    }
    static Value write(const std::vector<T>& list) {
        Value out = Value::array();
        for (const auto& element : list) out.push_back(Codec<T>::write(element));
        return out;
    }
    static bool equal(const std::vector<T>& a, const std::vector<T>& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!Codec<T>::equal(a[i], b[i])) return false;
        return true;
    }
    static void hash(const std::vector<T>& list, std::size_t& seed) {
        // The length goes in first, so neighbouring lists do not run together: [1], [2, 3] and [1,
        // 2], [3] feed different sequences.
        mix(seed, list.size());
        for (const auto& element : list) Codec<T>::hash(element, seed);
    }
};

template <class T>
struct Codec<std::map<std::string, T>> {
    static std::map<std::string, T> read(const Value& v, const Path& at) {
        if (!v.is_object()) mismatch(at, "an object", v);
        std::map<std::string, T> out;
        for (auto it = v.begin(); it != v.end(); ++it) {
            Path here{&at, it.key()};
            out.emplace(it.key(), Codec<T>::read(it.value(), here));
        }
        return out;
    }
    static Value write(const std::map<std::string, T>& map) {
        Value out = Value::object();
        for (const auto& [key, element] : map) out[key] = Codec<T>::write(element);
        return out;
    }
    static bool equal(const std::map<std::string, T>& a, const std::map<std::string, T>& b) {
        if (a.size() != b.size()) return false;
        // Both maps have the same size here, so `y` cannot run past its end while `x` is checked.
        for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y)
            if (!sameText(x->first, y->first) || !Codec<T>::equal(x->second, y->second)) return false;
        return true;
    }
    static void hash(const std::map<std::string, T>& map, std::size_t& seed) {
        mix(seed, map.size());
        for (const auto& [key, element] : map) {
            mix(seed, textHash(key));
            Codec<T>::hash(element, seed);
        }
    }
};

template <Record R>
struct Codec<R> {
    static R read(const Value& v, const Path& at) {
        if (!v.is_object()) mismatch(at, "an object", v);
        // Value-initialized, so optional members start without a value and readField() can leave
        // them alone.
        R out{};
        // The comma fold runs left to right, so fields are read in declared order. Only listed
        // keys are looked up; others in the object are ignored.
        std::apply([&](const auto&... f) { (readField(v, at, out, f), ...); }, R::fields());
        return out;
    }

    static Value write(const R& record) {
        Value out = Value::object();
        std::apply([&](const auto&... f) { (writeField(out, record, f), ...); }, R::fields());
        return out;
    }

    static bool equal(const R& a, const R& b) {
        // Stops at the first difference, so later fields are not compared.
        return std::apply([&](const auto&... f) { return (fieldEqual(a, b, f) && ...); }, R::fields());
    }

    static void hash(const R& record, std::size_t& seed) {
        std::apply([&](const auto&... f) { (fieldHash(record, f, seed), ...); }, R::fields());
    }

private:
    template <class M>
    static void readField(const Value& object, const Path& at, R& out, const Field<R, M>& f) {
        Path here{&at, f.key};
        auto it = object.find(f.key);
        if constexpr (IsOptional<M>::value) {
            // Only a missing key or null is let through. A value of the wrong type, such as "7"
            // for an optional whole number, still fails below.
            if (it == object.end() || it->is_null()) return;  // out{} left it without a value
            out.*f.member = Codec<typename M::value_type>::read(*it, here);
        } else {
            // A required key that is present but null passes this check and is then refused by the
            // codec, with "expected text, found null" for a text.
            if (it == object.end()) throw DecodeFailure(here, "the key is missing");
            out.*f.member = Codec<M>::read(*it, here);
        }
    }

    template <class M>
    static void writeField(Value& out, const R& record, const Field<R, M>& f) {
        const M& member = record.*f.member;
        if constexpr (IsOptional<M>::value) {
            // An absent value leaves out the key instead of writing null; reading it back gives no
            // value either way.
            if (member) out[std::string(f.key)] = Codec<typename M::value_type>::write(*member);
        } else {
            out[std::string(f.key)] = Codec<M>::write(member);
        }
    }

    template <class M>
    static bool fieldEqual(const R& a, const R& b, const Field<R, M>& f) {
        // Uses the codec of the whole member type, optional included, so two absent values are
        // equal and an absent one differs from 0.
        return Codec<M>::equal(a.*f.member, b.*f.member);
    }

    template <class M>
    static void fieldHash(const R& record, const Field<R, M>& f, std::size_t& seed) {
        Codec<M>::hash(record.*f.member, seed);
    }
};

// Decodes a record, a list of records or any field type from one JSON value.
template <class T>
T decode(const Value& value) {
    // The root has no parent and names nothing, so a failure on the outermost value carries no
    // path.
    Path top;
    return Codec<T>::read(value, top);
}

// The same from JSON text; a named function, since a std::string would
// convert to both a text view and a JSON value.
template <class T>
T decodeJson(std::string_view json) {
    return decode<T>(parse(json));
}

template <class T>
Value encode(const T& value) {
    return Codec<T>::write(value);
}

template <class T>
bool equal(const T& a, const T& b) {
    return Codec<T>::equal(a, b);
}

template <class T>
std::size_t hash(const T& value) {
    // Starts from a fixed seed, so values that compare equal build the same hash from the same
    // steps.
    std::size_t seed = 0;
    Codec<T>::hash(value, seed);
    return seed;
}

// For unordered containers of compared records.
struct Hash {
    // A template call operator lets one Hash serve containers of different record types. The
    // container's equality should be FeedRecord::equal or an operator== built on it, so that equal
    // keys share a hash.
    template <class T>
    std::size_t operator()(const T& value) const {
        return hash(value);
    }
};

}  // namespace FeedRecord

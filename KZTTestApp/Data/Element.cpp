/*
 * Converts one element record to and from a keyed form, with one entry for each field. The
 * decoding constructor and encode both get their key text from a single table indexed by
 * CodingKeys, so a value written under a key is looked up under the same key when read back.
 * Fields that may be missing use the IfPresent calls in both directions. codingKey searches the
 * same table the opposite way, from text to key.
 */
#include "Data/Element.h"

namespace {

// The position in this table is the numeric value of the CodingKeys enumerator, so the order here
// must match the enum's. A new key has to be inserted at the same place in both, or every later
// field is read and written under a wrong name.
constexpr const char* kKeys[] = {
    "name", "appearance", "atomicMass", "boil", "color", "category", "density", "discoveredBy", "melt",
    "molarHeat", "namedBy", "number", "period", "phase", "source", "spectralImg", "summary", "symbol",
    "xpos", "ypos", "shells", "electronConfiguration", "electronConfigurationSemantic", "electronAffinity",
    "electronegativityPauling", "ionizationEnergies", "cpk-hex",
};

}  // namespace

// There is no range check, so the key must be a declared enumerator. A key with value 2 gives
// "atomicMass". The text is a literal and stays valid for the whole run.
const char* Element::stringValue(CodingKeys key) { return kKeys[static_cast<int>(key)]; }

std::optional<Element::CodingKeys> Element::codingKey(std::string_view text) {
    // Compares exactly, including case. "cpk-hex" matches at index 26, while "cpkHex" matches
    // nothing and ends in an empty result.
    for (size_t i = 0; i < std::size(kKeys); ++i)
        if (text == kKeys[i]) return static_cast<CodingKeys>(i);
    return std::nullopt;
}

Element::Element(const foundation::Decoder& decoder) {
    using K = CodingKeys;
    foundation::KeyedDecodingContainer c = decoder.container();
    // The view refers to a literal in the table, so it does not dangle after the lambda returns.
    auto k = [](K key) { return std::string_view(stringValue(key)); };
    name = c.decodeString(k(K::name));
    appearance = c.decodeStringIfPresent(k(K::appearance));
    atomicMass = c.decodeDouble(k(K::atomicMass));
    boil = c.decodeDoubleIfPresent(k(K::boil));
    color = c.decodeStringIfPresent(k(K::color));
    category = c.decodeString(k(K::category));
    density = c.decodeDoubleIfPresent(k(K::density));
    discoveredBy = c.decodeStringIfPresent(k(K::discoveredBy));
    melt = c.decodeDoubleIfPresent(k(K::melt));
    molarHeat = c.decodeDoubleIfPresent(k(K::molarHeat));
    namedBy = c.decodeStringIfPresent(k(K::namedBy));
    number = c.decodeUInt64(k(K::number));
    period = c.decodeUInt64(k(K::period));
    phase = c.decodeString(k(K::phase));
    source = c.decodeURL(k(K::source));
    spectralImg = c.decodeURLIfPresent(k(K::spectralImg));
    summary = c.decodeString(k(K::summary));
    symbol = c.decodeString(k(K::symbol));
    xpos = c.decodeUInt64(k(K::xpos));
    ypos = c.decodeUInt64(k(K::ypos));
    shells = c.decodeUInt64List(k(K::shells));
    electronConfiguration = c.decodeString(k(K::electronConfiguration));
    electronConfigurationSemantic = c.decodeString(k(K::electronConfigurationSemantic));
    electronAffinity = c.decodeDoubleIfPresent(k(K::electronAffinity));
    electronegativityPauling = c.decodeDoubleIfPresent(k(K::electronegativityPauling));
    ionizationEnergies = c.decodeDoubleList(k(K::ionizationEnergies));
    // The external key contains a hyphen, which a C++ name cannot, so field and key differ in
    // spelling here.
    cpkHex = c.decodeStringIfPresent(k(K::cpkHex));
}

// Handles the same fields as the constructor, in the same order. A field added to one has to be
// added to the other with the same choice of required or optional, or it is lost on a round trip.
void Element::encode(foundation::Encoder& encoder) const {
    using K = CodingKeys;
    foundation::KeyedEncodingContainer c = encoder.container();
    auto k = [](K key) { return std::string_view(stringValue(key)); };
    c.encode(k(K::name), std::string_view(name));
    c.encodeIfPresent(k(K::appearance), appearance);
    c.encode(k(K::atomicMass), atomicMass);
    c.encodeIfPresent(k(K::boil), boil);
    c.encodeIfPresent(k(K::color), color);
    c.encode(k(K::category), std::string_view(category));
    c.encodeIfPresent(k(K::density), density);
    c.encodeIfPresent(k(K::discoveredBy), discoveredBy);
    c.encodeIfPresent(k(K::melt), melt);
    c.encodeIfPresent(k(K::molarHeat), molarHeat);
    c.encodeIfPresent(k(K::namedBy), namedBy);
    c.encode(k(K::number), number);
    c.encode(k(K::period), period);
    c.encode(k(K::phase), std::string_view(phase));
    // Passes a borrowed pointer; the element goes on holding its URL.
    c.encode(k(K::source), source.get());
    c.encodeIfPresent(k(K::spectralImg), spectralImg.get());
    c.encode(k(K::summary), std::string_view(summary));
    c.encode(k(K::symbol), std::string_view(symbol));
    c.encode(k(K::xpos), xpos);
    c.encode(k(K::ypos), ypos);
    c.encode(k(K::shells), shells);
    c.encode(k(K::electronConfiguration), std::string_view(electronConfiguration));
    c.encode(k(K::electronConfigurationSemantic), std::string_view(electronConfigurationSemantic));
    c.encodeIfPresent(k(K::electronAffinity), electronAffinity);
    c.encodeIfPresent(k(K::electronegativityPauling), electronegativityPauling);
    c.encode(k(K::ionizationEnergies), ionizationEnergies);
    c.encodeIfPresent(k(K::cpkHex), cpkHex);
}

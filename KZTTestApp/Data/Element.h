// One chemical element of the catalogue's sample data: an immutable value of 27 fields, read from the
// periodic-table resource with snake-case keys converted (atomic_mass -> atomicMass; "cpk-hex" as it
// stands). Fifteen fields are required, twelve optional. Reading fails with the first field that
// fails, in declaration order (foundation::DecodingError: key not found, value not found, type
// mismatch, corrupted data). Writing gives one JSON object with the keys in field order, optional
// fields only when they hold a value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/JSONCoding.h"

struct Element {
    // The key set: the field names, except cpkHex's "cpk-hex".
    enum class CodingKeys {
        name, appearance, atomicMass, boil, color, category, density, discoveredBy, melt, molarHeat, namedBy, number,
        period, phase, source, spectralImg, summary, symbol, xpos, ypos, shells, electronConfiguration,
        electronConfigurationSemantic, electronAffinity, electronegativityPauling, ionizationEnergies, cpkHex
    };
    static const char* stringValue(CodingKeys key);
    static std::optional<CodingKeys> codingKey(std::string_view text);  // exact text only
    static constexpr std::optional<long> intValue(CodingKeys) { return std::nullopt; }

    std::string name;
    std::optional<std::string> appearance;
    double atomicMass = 0;
    std::optional<double> boil;
    std::optional<std::string> color;
    std::string category;
    std::optional<double> density;
    std::optional<std::string> discoveredBy;
    std::optional<double> melt;
    std::optional<double> molarHeat;
    std::optional<std::string> namedBy;
    uint64_t number = 0;
    uint64_t period = 0;
    std::string phase;
    Ref<NSURL> source;
    Ref<NSURL> spectralImg;  // nil for none
    std::string summary;
    std::string symbol;
    uint64_t xpos = 0;
    uint64_t ypos = 0;
    std::vector<uint64_t> shells;
    std::string electronConfiguration;
    std::string electronConfigurationSemantic;
    std::optional<double> electronAffinity;
    std::optional<double> electronegativityPauling;
    std::vector<double> ionizationEnergies;
    std::optional<std::string> cpkHex;

    Element() = default;
    // Reads one element object (throws foundation::DecodingError).
    explicit Element(const foundation::Decoder& decoder);
    void encode(foundation::Encoder& encoder) const;
};

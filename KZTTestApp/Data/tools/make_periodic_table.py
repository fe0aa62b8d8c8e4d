#!/usr/bin/python3
"""Writes the catalogue's PeriodicTableJSON.json: all 118 elements, authored by the project.

    make_periodic_table.py > ../Resources/PeriodicTableJSON.json

Names, symbols and standard atomic weights are the common reference values; electron configurations
follow the aufbau order with the known exceptions; positions follow the usual 18-column layout
(lanthanides and actinides on rows 9 and 10). Optional fields are given for the lighter elements
only, so the sample data has elements with and without them. Keys are snake case, as the app's
decoder expects; the CPK colour is under "cpk-hex".
"""
import json
import sys

ELEMENTS = """H Hydrogen 1.008|He Helium 4.0026|Li Lithium 6.94|Be Beryllium 9.0122|B Boron 10.81|C Carbon 12.011|
N Nitrogen 14.007|O Oxygen 15.999|F Fluorine 18.998|Ne Neon 20.180|Na Sodium 22.990|Mg Magnesium 24.305|
Al Aluminium 26.982|Si Silicon 28.085|P Phosphorus 30.974|S Sulfur 32.06|Cl Chlorine 35.45|Ar Argon 39.948|
K Potassium 39.098|Ca Calcium 40.078|Sc Scandium 44.956|Ti Titanium 47.867|V Vanadium 50.942|Cr Chromium 51.996|
Mn Manganese 54.938|Fe Iron 55.845|Co Cobalt 58.933|Ni Nickel 58.693|Cu Copper 63.546|Zn Zinc 65.38|
Ga Gallium 69.723|Ge Germanium 72.630|As Arsenic 74.922|Se Selenium 78.971|Br Bromine 79.904|Kr Krypton 83.798|
Rb Rubidium 85.468|Sr Strontium 87.62|Y Yttrium 88.906|Zr Zirconium 91.224|Nb Niobium 92.906|Mo Molybdenum 95.95|
Tc Technetium 98|Ru Ruthenium 101.07|Rh Rhodium 102.91|Pd Palladium 106.42|Ag Silver 107.87|Cd Cadmium 112.41|
In Indium 114.82|Sn Tin 118.71|Sb Antimony 121.76|Te Tellurium 127.60|I Iodine 126.90|Xe Xenon 131.29|
Cs Caesium 132.91|Ba Barium 137.33|La Lanthanum 138.91|Ce Cerium 140.12|Pr Praseodymium 140.91|Nd Neodymium 144.24|
Pm Promethium 145|Sm Samarium 150.36|Eu Europium 151.96|Gd Gadolinium 157.25|Tb Terbium 158.93|Dy Dysprosium 162.50|
Ho Holmium 164.93|Er Erbium 167.26|Tm Thulium 168.93|Yb Ytterbium 173.05|Lu Lutetium 174.97|Hf Hafnium 178.49|
Ta Tantalum 180.95|W Tungsten 183.84|Re Rhenium 186.21|Os Osmium 190.23|Ir Iridium 192.22|Pt Platinum 195.08|
Au Gold 196.97|Hg Mercury 200.59|Tl Thallium 204.38|Pb Lead 207.2|Bi Bismuth 208.98|Po Polonium 209|
At Astatine 210|Rn Radon 222|Fr Francium 223|Ra Radium 226|Ac Actinium 227|Th Thorium 232.04|
Pa Protactinium 231.04|U Uranium 238.03|Np Neptunium 237|Pu Plutonium 244|Am Americium 243|Cm Curium 247|
Bk Berkelium 247|Cf Californium 251|Es Einsteinium 252|Fm Fermium 257|Md Mendelevium 258|No Nobelium 259|
Lr Lawrencium 266|Rf Rutherfordium 267|Db Dubnium 268|Sg Seaborgium 269|Bh Bohrium 270|Hs Hassium 269|
Mt Meitnerium 278|Ds Darmstadtium 281|Rg Roentgenium 282|Cn Copernicium 285|Nh Nihonium 286|Fl Flerovium 289|
Mc Moscovium 290|Lv Livermorium 293|Ts Tennessine 294|Og Oganesson 294"""

AUFBAU = ["1s", "2s", "2p", "3s", "3p", "4s", "3d", "4p", "5s", "4d", "5p", "6s", "4f", "5d", "6p", "7s", "5f", "6d", "7p"]
CAPACITY = {"s": 2, "p": 6, "d": 10, "f": 14}
# Ground states that differ from the aufbau filling: the orbitals that change, as (orbital, electrons).
EXCEPTIONS = {
    24: {"4s": 1, "3d": 5}, 29: {"4s": 1, "3d": 10}, 41: {"5s": 1, "4d": 4}, 42: {"5s": 1, "4d": 5},
    44: {"5s": 1, "4d": 7}, 45: {"5s": 1, "4d": 8}, 46: {"5s": 0, "4d": 10}, 47: {"5s": 1, "4d": 10},
    57: {"4f": 0, "5d": 1}, 58: {"4f": 1, "5d": 1}, 64: {"4f": 7, "5d": 1}, 78: {"6s": 1, "5d": 9},
    79: {"6s": 1, "5d": 10}, 89: {"5f": 0, "6d": 1}, 90: {"5f": 0, "6d": 2}, 91: {"5f": 2, "6d": 1},
    92: {"5f": 3, "6d": 1}, 93: {"5f": 4, "6d": 1}, 96: {"5f": 7, "6d": 1}, 103: {"6d": 0, "7p": 1},
}
NOBLE = {2: "He", 10: "Ne", 18: "Ar", 36: "Kr", 54: "Xe", 86: "Rn"}
GASES = {"H", "He", "N", "O", "F", "Ne", "Cl", "Ar", "Kr", "Xe", "Rn"}
LIQUIDS = {"Br", "Hg"}
DIATOMIC = {"H", "N", "O", "F", "Cl", "Br", "I"}
POLYATOMIC = {"C", "P", "S", "Se"}
METALLOIDS = {"B", "Si", "Ge", "As", "Sb", "Te"}
POST_TRANSITION = {"Al", "Ga", "In", "Sn", "Tl", "Pb", "Bi", "Po", "At"}
UNKNOWN = {109: "transition metal", 110: "transition metal", 111: "transition metal", 112: "transition metal",
           113: "post-transition metal", 114: "post-transition metal", 115: "post-transition metal",
           116: "post-transition metal", 117: "diatomic nonmetal", 118: "noble gas"}

# Optional facts of the lighter elements: melting and boiling points (K), density (g/l for gases,
# g/cm3 otherwise), Pauling electronegativity, first ionisation energy (kJ/mol), CPK colour.
FACTS = {
    "H": (13.99, 20.271, 0.08988, 2.20, [1312.0], "ffffff", "colorless gas"),
    "He": (0.95, 4.222, 0.1786, None, [2372.3, 5250.5], "d9ffff", "colorless gas, exhibiting a red-orange glow when placed in a high-voltage electric field"),
    "Li": (453.65, 1603, 0.534, 0.98, [520.2, 7298.1, 11815], "cc80ff", "silvery-white"),
    "Be": (1560, 2742, 1.85, 1.57, [899.5, 1757.1], "c2ff00", "white-gray metallic"),
    "B": (2349, 4200, 2.08, 2.04, [800.6, 2427.1], "ffb5b5", "black-brown"),
    "C": (None, None, 1.821, 2.55, [1086.5, 2352.6], "909090", None),
    "N": (63.15, 77.355, 1.251, 3.04, [1402.3, 2856], "3050f8", "colorless gas, liquid or solid"),
    "O": (54.36, 90.188, 1.429, 3.44, [1313.9, 3388.3], "ff0d0d", None),
    "F": (53.48, 85.03, 1.696, 3.98, [1681, 3374.2], "90e050", "gas: very pale yellow, liquid: bright yellow"),
    "Ne": (24.56, 27.104, 0.9002, None, [2080.7, 3952.3], "b3e3f5", "colorless gas exhibiting an orange-red glow when placed in a high voltage electric field"),
    "Na": (370.944, 1156.09, 0.968, 0.93, [495.8], "ab5cf2", "silvery white metallic"),
    "Mg": (923, 1363, 1.738, 1.31, [737.7, 1450.7], "8aff00", "shiny grey solid"),
    "Al": (933.47, 2743, 2.7, 1.61, [577.5], "bfa6a6", "silvery gray metallic"),
    "Si": (1687, 3538, 2.329, 1.9, [786.5], "f0c8a0", "crystalline, reflective with bluish-tinged faces"),
    "P": (317.3, 553.7, 1.823, 2.19, [1011.8], "ff8000", "colourless, waxy white, yellow, scarlet, red, violet, black"),
    "S": (388.36, 717.8, 2.07, 2.58, [999.6], "ffff30", "lemon yellow sintered microcrystals"),
    "Cl": (171.6, 239.11, 3.2, 3.16, [1251.2], "1ff01f", "pale yellow-green gas"),
    "Ar": (83.81, 87.302, 1.784, None, [1520.6], "80d1e3", "colorless gas exhibiting a lilac/violet glow in a high voltage electric field"),
    "K": (336.7, 1032, 0.862, 0.82, [418.8], "8f40d4", "silvery gray"),
    "Ca": (1115, 1757, 1.55, 1.0, [589.8], "3dff00", None),
}
DISCOVERERS = {
    "H": ("Henry Cavendish", "Antoine Lavoisier"), "He": ("Pierre Janssen", None), "Li": ("Johan August Arfwedson", None),
    "O": ("Carl Wilhelm Scheele", "Antoine Lavoisier"), "N": ("Daniel Rutherford", "Jean-Antoine Chaptal"),
    "Ne": ("William Ramsay", None), "Na": ("Humphry Davy", None), "Cl": ("Carl Wilhelm Scheele", "Humphry Davy"),
    "Ar": ("Lord Rayleigh", None), "K": ("Humphry Davy", None),
}


def configuration(z):
    filled, left = [], z
    for orbital in AUFBAU:
        if left == 0:
            break
        n = min(left, CAPACITY[orbital[1]])
        filled.append([orbital, n])
        left -= n
    if z in EXCEPTIONS:
        counts = dict((o, n) for o, n in filled)
        counts.update(EXCEPTIONS[z])
        filled = [[o, counts[o]] for o in AUFBAU if counts.get(o)]
    filled.sort(key=lambda e: (int(e[0][0]), "spdf".index(e[0][1])))
    return [(o, n) for o, n in filled if n]


def text(config):
    return " ".join("%s%d" % (o, n) for o, n in config)


def semantic(z, config):
    core = max((k for k in NOBLE if k < z), default=0)
    if not core:
        return text(config)
    core_orbitals = {o for o, _ in configuration(core)}
    rest = [(o, n) for o, n in config if o not in core_orbitals or n != CAPACITY[o[1]]]
    return "[%s] %s" % (NOBLE[core], text(rest))


def position(z):
    starts = [1, 3, 11, 19, 37, 55, 87, 119]
    period = max(i + 1 for i, s in enumerate(starts) if z >= s)
    if 57 <= z <= 71:
        return period, z - 57 + 3, 9
    if 89 <= z <= 103:
        return period, z - 89 + 3, 10
    offset = z - starts[period - 1]
    if period == 1:
        group = 1 if z == 1 else 18
    elif period in (2, 3):
        group = offset + 1 if offset < 2 else offset + 11
    elif period in (4, 5):
        group = offset + 1
    else:  # 6 and 7: the f-block sits apart
        group = offset + 1 if offset < 2 else offset - 13 if offset >= 17 else 3
    return period, group, period


def category(z, symbol, group):
    if z in UNKNOWN:
        return "unknown, probably " + UNKNOWN[z]
    if 57 <= z <= 71:
        return "lanthanide"
    if 89 <= z <= 103:
        return "actinide"
    if symbol in DIATOMIC:
        return "diatomic nonmetal"
    if symbol in POLYATOMIC:
        return "polyatomic nonmetal"
    if symbol in METALLOIDS:
        return "metalloid"
    if symbol in POST_TRANSITION:
        return "post-transition metal"
    if group == 18:
        return "noble gas"
    if group == 1:
        return "alkali metal"
    if group == 2:
        return "alkaline earth metal"
    return "transition metal"


def summary(name, symbol, z, cat, phase, period):
    s = "%s is a chemical element with symbol %s and atomic number %d." % (name, symbol, z)
    if z % 3 == 0:
        s += " It is a %s in period %d of the periodic table." % (cat, period)
    if z % 5 == 0:
        s += " At standard temperature and pressure it is a %s, and it appears in the sample data to show" \
             " a longer description that wraps over several lines in the table screens." % phase.lower()
    if z % 7 == 0:
        s += " Its name, like the names of its neighbours, is shown with its symbol in the catalogue's screens."
    return s


def elements():
    out = []
    for z, entry in enumerate(" ".join(ELEMENTS.split("\n")).split("|"), start=1):
        symbol, name, mass = entry.split()
        period, xpos, ypos = position(z)
        cat = category(z, symbol, xpos if ypos == period else 3)
        phase = "Gas" if symbol in GASES else "Liquid" if symbol in LIQUIDS else "Solid"
        config = configuration(z)
        shells = [sum(n for o, n in config if int(o[0]) == k) for k in range(1, 8)]
        while shells and shells[-1] == 0:
            shells.pop()
        e = {
            "name": name,
            "appearance": None,
            "atomic_mass": float(mass),
            "boil": None,
            "category": cat,
            "density": None,
            "discovered_by": None,
            "melt": None,
            "molar_heat": None,
            "named_by": None,
            "number": z,
            "period": period,
            "phase": phase,
            "source": "https://en.wikipedia.org/wiki/" + name,
            "spectral_img": None,
            "summary": summary(name, symbol, z, cat, phase, period),
            "symbol": symbol,
            "xpos": xpos,
            "ypos": ypos,
            "shells": shells,
            "electron_configuration": text(config),
            "electron_configuration_semantic": semantic(z, config),
            "electron_affinity": None,
            "electronegativity_pauling": None,
            "ionization_energies": [],
        }
        if symbol in FACTS:
            melt, boil, density, en, ie, cpk, appearance = FACTS[symbol]
            e.update({"melt": melt, "boil": boil, "density": density, "electronegativity_pauling": en,
                      "ionization_energies": ie, "appearance": appearance, "cpk-hex": cpk})
            e["spectral_img"] = "https://en.wikipedia.org/wiki/File:%s_spectrum_visible.png" % name
        if symbol in DISCOVERERS:
            e["discovered_by"], e["named_by"] = DISCOVERERS[symbol]
        out.append({k: v for k, v in e.items() if v is not None or k in ("appearance",)})
    return out


if __name__ == "__main__":
    json.dump({"elements": elements()}, sys.stdout, indent=1, ensure_ascii=False)
    sys.stdout.write("\n")

// The catalogue's menu item with a given title, as the screen tests and benchmarks open them.
#pragma once

#include <stdexcept>
#include <string>

#include "Shell/Menu.h"

namespace catalogue_test {

inline const catalogue::Item& itemTitled(const std::string& title) {
    static const catalogue::Menu menu = catalogue::Menu::catalogue();
    for (auto& section : menu.sections)
        for (auto& item : section.items)
            if (item.title == title) return item;
    throw std::runtime_error("no menu item " + title);
}

}  // namespace catalogue_test

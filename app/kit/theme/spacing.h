// The spacing scale: the few gaps and paddings every layout is made of, so that
// screens line up with one another and a change of rhythm happens in one place.
// Layouts built with kit/layout/layout.h take the gaps by name (layout::Gap); code
// that sets a layout up by hand uses the same values from here.
#pragma once

#include <QMargins>

namespace tsy::kit {

// Gaps between neighbouring items, smallest to largest.
struct Spacing {
    static constexpr int none = 0;
    static constexpr int hairline = 2; // lines of one block of text, entries of a list
    static constexpr int dense = 4;    // a caption and what it names, an icon in a chip
    static constexpr int item = 8;     // items side by side: icon and text, buttons in a row
    static constexpr int field = 12;   // fields of a form, blocks of a card
    static constexpr int section = 16; // sections of a dialog or a card
    static constexpr int page = 24;    // the big blocks of a page
};

// Paddings between a container's edge and its content.
struct Padding {
    static constexpr QMargins none{0, 0, 0, 0};
    static constexpr QMargins dialog{24, 22, 24, 18};  // every dialog
    static constexpr QMargins page{32, 28, 32, 32};    // a full-width page and other sheets of text
    static constexpr QMargins narrow{24, 32, 24, 32};  // a narrow page centred in the window
    static constexpr QMargins card{24, 24, 24, 24};    // a card and a centred state
    static constexpr QMargins tile{16, 12, 16, 12};    // a banner or a choice tile inside a page
};

} // namespace tsy::kit

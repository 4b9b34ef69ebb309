/*
 * Maps the names that screens use to single QChar code points in the bundled icon font. A glyph
 * appears only when the text is drawn in that font family. Every value is inline and constexpr, so
 * including this header from many files gives one shared definition per name and needs no setup at
 * run time.
 */
#pragma once
// Glyphs of the bundled icon font (OrvoTheme::iconFamily), by the names screens use.

#include <QChar>

namespace orvo::ui::icons {

// Each value is a compile-time code point. Changing one changes every screen that shows that name,
// and nothing here checks that the font holds a glyph at that point.
inline constexpr QChar lock{0xe897};
inline constexpr QChar verifiedUser{0xe8e8};
inline constexpr QChar radar{0xf04e};
inline constexpr QChar shield{0xe9e0};
inline constexpr QChar security{0xe32a};
inline constexpr QChar settings{0xe8b8};
inline constexpr QChar vpnKey{0xe0da};
inline constexpr QChar vpnLock{0xe62f};
// "public" is a C++ keyword, so this name carries a trailing underscore.
inline constexpr QChar public_{0xe80b};
inline constexpr QChar bugReport{0xe868};
inline constexpr QChar apps{0xe5c3};
inline constexpr QChar home{0xe88a};
inline constexpr QChar person{0xe7fd};
inline constexpr QChar search{0xe8b6};
inline constexpr QChar errorOutline{0xe001};
inline constexpr QChar error{0xe000};
inline constexpr QChar info{0xe88e};
inline constexpr QChar checkCircle{0xe86c};
inline constexpr QChar drafts{0xe151};
inline constexpr QChar mail{0xe158};
inline constexpr QChar mailOutline{0xe0e1};
inline constexpr QChar markEmailUnread{0xf18a};
inline constexpr QChar addCircleOutline{0xe148};
inline constexpr QChar warningAmber{0xf083};
inline constexpr QChar password{0xf042};
inline constexpr QChar arrowUpward{0xe5d8};
inline constexpr QChar arrowBack{0xe5c4};
inline constexpr QChar chevronRight{0xe5cc};
inline constexpr QChar close{0xe5cd};
inline constexpr QChar systemUpdate{0xe62a};
inline constexpr QChar logout{0xe9ba};
inline constexpr QChar visibility{0xe8f4};
inline constexpr QChar visibilityOff{0xe8f5};
inline constexpr QChar privacyTip{0xf0dc};

inline constexpr QChar travelExplore{0xe2db};
inline constexpr QChar fingerprint{0xe90d};
inline constexpr QChar lockOpen{0xe898};
inline constexpr QChar bolt{0xea0b};
inline constexpr QChar powerSettings{0xe8ac};
inline constexpr QChar notificationsNone{0xe7f5};
inline constexpr QChar arrowForward{0xe5c8};
inline constexpr QChar check{0xe5ca};
inline constexpr QChar locationOn{0xe0c8};
inline constexpr QChar removeCircleOutline{0xe15d};
inline constexpr QChar gppGood{0xf013};
inline constexpr QChar gppMaybe{0xf014};
inline constexpr QChar manageSearch{0xf02f};

} // namespace orvo::ui::icons

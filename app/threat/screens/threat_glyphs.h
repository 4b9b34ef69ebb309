/*
 * Names icon-font code points as QChar constants that painters and labels draw as QString(glyph)
 * once an icon font is set, as BackButton, ToolCard and HeroShield do. Each is inline constexpr,
 * so every file that includes this header shares one definition with no separate source file.
 */
#pragma once
// Glyphs of the bundled icon font that only the threat screens use.

#include <QChar>

namespace orvo::threat::glyphs {

inline constexpr QChar shieldTick{0xe8e8};
inline constexpr QChar shieldQuestion{0xf014};
inline constexpr QChar shieldCrossed{0xe9d4};
inline constexpr QChar shield{0xe9e0};
inline constexpr QChar question{0xe8fd};
inline constexpr QChar warning{0xe002};
inline constexpr QChar link{0xe157};
inline constexpr QChar document{0xe873};
inline constexpr QChar chat{0xe0b7};
inline constexpr QChar globeSearch{0xe2db};
inline constexpr QChar radar{0xf04e};
inline constexpr QChar folder{0xe2c7};
inline constexpr QChar folderOpen{0xe2c8};
inline constexpr QChar megaphone{0xef49};
inline constexpr QChar eyeCrossed{0xe8f5};
inline constexpr QChar beetle{0xe868};
inline constexpr QChar bolt{0xea0b};
inline constexpr QChar block{0xe14b};
inline constexpr QChar chevronRight{0xe5cc};
inline constexpr QChar arrowBack{0xe5c4};
inline constexpr QChar stop{0xe047};
inline constexpr QChar upload{0xe9fc};

} // namespace orvo::threat::glyphs

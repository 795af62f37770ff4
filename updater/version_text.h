// Release versions: dot-separated whole numbers ("13.9.0.8"), compared
// component by component as numbers, a missing component counting 0. And the
// version marker: the installed program's version, read from the bytes of its
// file without running it.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace karvela::updater {

using Version = std::vector<unsigned long long>;

// The version of a file that carries no marker (or does not exist): older than
// any release.
inline constexpr const char* kUnknownVersion = "65535.65535.65535.65535";

// What precedes the version text in the program's file; the version text
// (digits and dots) follows it, ended by a NUL byte.
#define KARVELA_VERSION_MARKER_PREFIX "KarvelaFileVersion:"

// A version text: whole numbers joined by single dots, nothing else but one
// trailing line end ("\n" or "\r\n"). nullopt for anything else.
std::optional<Version> parseVersion(const QByteArray& text);

// <0 when a is older than b, 0 when equal, >0 when newer.
int compareVersions(const Version& a, const Version& b);

// The version text the marker in `file` carries; empty when the file cannot be
// read or holds no marker.
QString readVersionMarker(const QString& file);

}  // namespace karvela::updater

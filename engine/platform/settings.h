#pragma once

// The persistent key-value settings store.
//
// Values live in one JSON object in a file: by default
// $XDG_CONFIG_HOME/tankbattle/settings.json (~/.config when the variable is
// unset), or the file the app names with SetPath. The file is read on first
// use. Every change is written at once, to a temporary file in the same
// folder that is flushed to disk and then renamed over the old one, so a
// crash at any point leaves either the old file or the new one, whole.
//
// A file that cannot be read or parsed is logged once and treated as empty.
// It is left in place until the next successful write, which first moves it
// aside for whoever wants to look at it: to "<file>.bad", or ".bad.2" and
// on when earlier ones are there. A value of another type than its getter
// reads gives the default and is logged, and the file is kept aside the
// same way at the next write (the value is kept too).
//
// A file that is a symbolic link is read and replaced where it points. A
// path that is a folder is refused (logged, nothing written).
//
// A running process owns the file it reads: it holds an advisory lock on
// "<file>.lock" until it changes the path or ends. Another process that
// finds the file owned says so in one log line and keeps a copy of its
// values in memory that it never writes (InMemoryOnly). The owner removes
// the temporary files that a killed write left behind when it reads the
// file; without a lock to take (a folder where the lock would go), only
// those old enough to be leftovers are removed.
//
// Main-thread API; calls from other threads are serialised by a lock.

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

class Settings {
public:
    static std::string GetString(std::string_view key, std::string_view defaultValue = {});
    // A stored value that is not an integer in the int range gives the default.
    static int GetInt(std::string_view key, int defaultValue = 0);
    // Integers are read as floats too; any other type gives the default.
    static float GetFloat(std::string_view key, float defaultValue = 0.0f);

    static void SetString(std::string_view key, std::string_view value);
    static void SetInt(std::string_view key, int value);
    static void SetFloat(std::string_view key, float value);

    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);

    // Writes the store now. Setters already do; this retries after a failed
    // write. Returns false (and logs) when the file could not be written;
    // true, writing nothing, for a store kept in memory.
    static bool Save();

    // Whether the file belongs to another running process, so that this
    // store is a copy in memory that is never saved.
    static bool InMemoryOnly();

    // Uses `path` from now on, reading it afresh. An empty path goes back to
    // the default.
    static void SetPath(const std::filesystem::path& path);
    static std::filesystem::path Path();
    // The default file, from the environment.
    static std::filesystem::path DefaultPath();

    // Forgets everything held in memory and the chosen path. For tests.
    static void Reset();
};

}  // namespace engine

#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

struct TFileStamp;

/**
 * Rendered pieces (EPS files) kept between jobs in the user's cache folder
 * ($XDG_CACHE_HOME/mosaikor, by default ~/.cache/mosaikor), so that the second sheet of a
 * folder and the preview render nothing. A piece is found by its key: the file's path, size and
 * time of last change to the nanosecond, the page and what the renderer was asked for; a file
 * that changes gets a new key, and its old piece ages out.
 *
 * The folder is bounded in size (Bound bytes): after a piece is stored, the pieces used longest
 * ago go first (a hit marks its piece used). Pieces are written elsewhere and moved in whole
 * (rename), so a reader never sees half of one. Reports by results; throws nothing.
 *
 *     TRenderCache cache;
 *     const std::string key = cache.Key(path, stamp, 1, "pdf cell=170");
 *     if (std::optional<std::string> piece = cache.Find(key)) ... // a path to the EPS piece
 */
class TRenderCache
{
public:
    static constexpr std::uint64_t DefaultBound = std::uint64_t { 512 } << 20;

    // The cache folder of the user (made when missing); Usable() false when it cannot be made.
    explicit TRenderCache(std::uint64_t Bound = DefaultBound);
    // A cache in Folder, for callers that keep pieces somewhere of their own.
    TRenderCache(const std::string& Folder, std::uint64_t Bound);

    bool Usable() const { return !FFolder.empty(); }
    const std::string& Folder() const { return FFolder; }

    // The key of the piece of Page of the file Path as Stamp describes it, rendered as Variant
    // says (the kind, the cell size, the renderer's version).
    static std::string Key(
        const std::string& Path, const TFileStamp& Stamp, int Page, const std::string& Variant);

    // The path of the piece stored under Key, marked as used now; none when there is none.
    std::optional<std::string> Find(const std::string& Key) const;
    // A new empty file in the folder for a piece being made; empty text when none can be made.
    // Store moves it in; Discard removes it.
    std::string NewPieceFile() const;
    // Moves the finished piece PieceFile (from NewPieceFile) to Key, then bounds the folder,
    // keeping the pieces named in Keep. The path it now has, or none when it cannot be moved.
    std::optional<std::string> Store(const std::string& PieceFile, const std::string& Key,
        const std::set<std::string>& Keep = {});
    static void Discard(const std::string& PieceFile);
    // The path a piece of Key has (whether or not it exists).
    std::string PiecePath(const std::string& Key) const;

    // Removes pieces used longest ago until the folder holds at most Bound bytes; pieces whose
    // keys are in Keep stay, as do files that are not pieces.
    void Trim(const std::set<std::string>& Keep = {}) const;

private:
    std::string FFolder;
    std::uint64_t FBound;
};

#pragma once

#include "platform/GameKit/GameKit.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace gamekit::detail {

/// What the service keeps, as the store file holds it.
struct StoreData {
    struct Board {
        std::string category;
        std::string title;
        /// Each player's best score.
        std::map<std::string, int64_t> scores;
    };
    std::vector<Board> boards;
    std::vector<AchievementDescription> descriptions;
    /// Player -> achievement -> percentage.
    std::map<std::string, std::map<std::string, double>> achievements;
};

/// The store file's contents; empty data when there is no file. A file that cannot be
/// read or holds no store gives an error, and the file is left as it is.
std::optional<StoreData> readStore(std::optional<Error>& error);
/// Replaces the store file as a whole; false with the error when it cannot be saved.
bool writeStore(const StoreData& data, std::optional<Error>& error);

/// Parses store text; nothing for text that is not a store.
std::optional<StoreData> parseStore(const std::string& text);
std::string printStore(const StoreData& data);

} // namespace gamekit::detail

#pragma once

#include "msrun/GlobalID.h"
#include "project/ProjectDescription.h"

#include <cstdint>
#include <memory>

class FilePathConvert;
class NFilePath;
class NInputXML;
class NOutputXML;
class NPopulation;
class NPopulationContainer;
class NProject;

// The match-set file (".mda"): the root element "Match Set" is the node element of the root,
// followed by "Classes" and the landmarks; every node is a nested "Match Set". The project file
// lists its match sets with the same node elements, without matches, classes and landmarks.

/// What a node element says of its node.
class PopulationProperties
{
public:
    static constexpr std::uint32_t kSeries = 1;
    static constexpr std::uint32_t kNormalize = 2;
    static constexpr std::uint32_t kDetected = 4;
    static constexpr std::uint32_t kMatched = 8;
    static constexpr std::uint32_t kLocked = 16;
    static constexpr std::uint32_t kPropagated = 32;
    static constexpr std::uint32_t kFusionSpots = 64;

    PopulationProperties();
    ~PopulationProperties();

    NameAndComment names;
    /// The stored name failed the file-name rule: names holds the repaired one.
    bool nameRepaired = false;
    GlobalID identifier;
    GlobalID reference;
    std::uint32_t nodeType = 0;
    std::uint32_t flags = 0;
    std::int32_t editionType = 0;
    bool hasEditionType = false;
    float massStep = 0;
    bool hasMassStep = false;
    std::unique_ptr<NUserInfo> userInfo;
};

/// The project's list "Match Set" under the writer's current element; true.
bool WriteMatchSetList(const NPopulationContainer& container, NOutputXML& writer);
/// Reads the list under the reader's current element and every match-set file it names; a
/// file that does not read is left out and the project marked modified. True.
bool ReadMatchSetList(NPopulationContainer& container, NInputXML& reader,
                      const FilePathConvert* converter);
/// One match-set file into a new root of project (not yet added to it), or none.
[[nodiscard]] NPopulation* ReadMatchSetFile(const NFilePath& path, NProject* project,
                                            const FilePathConvert* converter);
/// ReadMatchSetFile with the project's converter, the root appended to its match sets.
NPopulation* ImportMatchSetFile(const NFilePath& path, NProject& project);
/// The root's name, comment and identifier, without the tree.
bool ReadMatchSetHead(const NFilePath& path, PopulationProperties& description);

#pragma once

#include "base/NDynamicArray.h"
#include "base/NFolder.h"
#include "project/FileContainer.h"

#include <cstdint>
#include <memory>
#include <vector>

class FilePathConvert;
class GelPane;
class NFilePathArray;
class NInputXML;
class NOutputXML;

/// The imported-file list of one folder: the MS-Run files made there by imports and tools before
/// they go into a project, in named containers ("Files" for single files, one per group). It is
/// written into the workspace or project file as "Imported Files".
class ImportFileManager
{
public:
    /// An empty list on a copy of folder.
    explicit ImportFileManager(const NFolder& folder);
    ImportFileManager(const ImportFileManager&) = delete;
    ImportFileManager& operator=(const ImportFileManager&) = delete;
    ~ImportFileManager();

    [[nodiscard]] const NFolder& GetFolder() const { return m_folder; }
    [[nodiscard]] bool IsModified() const { return m_modified; }
    /// A container was changed in place (renamed).
    void MarkModified() { m_modified = true; }
    [[nodiscard]] int GetContainerCount() const { return int(m_containers.size()); }
    [[nodiscard]] FileContainer& GetContainerAt(int index)
    {
        return *m_containers[std::size_t(index)];
    }

    /// Deletes every container; not modified.
    void Clear();
    /// The last container of that name (ignoring case), or null.
    [[nodiscard]] FileContainer* FindContainer(const NBaseString& name) const;
    /// The last container holding path, or null.
    [[nodiscard]] FileContainer* FindContainerOfFile(const NFilePath& path) const;
    FileContainer& CreateContainer(const NBaseString& name);
    /// A new container named name, or name_1, name_2 ... when that is taken (ignoring case).
    FileContainer& CreateUniqueContainer(const NBaseString& name);
    FileContainer* GetContainer(const NBaseString& name, bool create);
    /// Appends path with state to the container (an empty name stands for "Files") unless it
    /// holds the path already.
    void AddFile(const NFilePath& path, std::int32_t state, const NBaseString& containerName);
    /// Runs imported into folder by earlier versions: removing one deletes its file as one of
    /// the list's own folder.
    void SetEarlierFolder(const NFolder& folder) { m_earlierFolder = folder; }
    /// Deletes the file from the disk when it lies directly in the imported-files folder (or the
    /// earlier one), and
    /// takes it out of the last container holding it (a container left empty goes too).
    bool RemoveFile(const NFilePath& path);
    void ReplaceFilePath(const NFilePath& oldPath, const NFilePath& newPath);
    /// The files of every container, containers in order; not owned.
    void GetAllFiles(std::vector<FileWithState*>& out) const;
    void GetAllPaths(NFilePathArray& out) const;
    /// The list takes folder; every file's path becomes folder + its name. No file is moved.
    void Relocate(const NFolder& folder);
    /// The path of a new MS-Run file made from source: the folder + source's base name + ".ims";
    /// when unique, "(1)", "(2)" ... is added while the path is taken (a listed file that exists,
    /// or one of taken).
    void MakeDestinationPath(const NFilePath& source, bool unique, NFilePath& out,
                             const NFilePathArray* taken) const;
    /// MakeDestinationPath for each source; the proposals are distinct from each other too.
    void MakeDestinationPaths(const NFilePathArray& sources, bool unique, NFilePathArray& out,
                              const NFilePathArray* taken) const;

    // Cropping MS-Runs shown in the image pool. They work on panes, so they are defined with the
    // image pool in the sheets (ImportFileCrop.cpp), above this library.
    /// Crops the MS-Runs of the panes to their selection boxes: a group (a stack other than
    /// "Files") is cropped together and must have one box; every result is recorded in this
    /// list and shown in the pool sheet. With newImages the results are new MS-Runs.
    void CropMSRuns(const NDynamicArray<GelPane*>& panes, bool newImages);
    /// The panes of one stack; with newImages into a new container named after the stack.
    void CropPanes(const NDynamicArray<GelPane*>& panes, bool newImages,
                   const NBaseString& stackName);
    /// One pane's MS-Run; the result is recorded under containerName and shown.
    void CropPane(GelPane& pane, bool newImages, const NBaseString& containerName);

    /// "Imported Files" under the writer's current element, when there is a container.
    void Write(NOutputXML& writer);
    /// Adds the files of the "Imported Files" child of the reader's element that still exist,
    /// their paths rewritten through converter when there is one.
    void Read(NInputXML& reader, const FilePathConvert* converter = nullptr);

private:
    NFolder m_folder;
    NFolder m_earlierFolder; // empty: none
    std::vector<std::unique_ptr<FileContainer>> m_containers;
    bool m_modified = false;
};

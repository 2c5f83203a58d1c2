#pragma once

#include "base/NFilePath.h"

#include <cstdint>
#include <memory>

/// A format's probe: says whether a file is of its format.
class PreviewMSData
{
public:
    /// What a full read of the file would tell.
    struct InfoParam
    {
        virtual ~InfoParam() = default;
        std::int64_t fileSize = 0;
        int ms1ScanCount = 0;
        int ms2ScanCount = 0;
    };

    PreviewMSData() = default;
    PreviewMSData(const PreviewMSData&) = delete;
    PreviewMSData& operator=(const PreviewMSData&) = delete;
    virtual ~PreviewMSData() = default;

    virtual bool Preview() { return true; }
    virtual bool ReadInfo(bool /*full*/) { return true; }
    virtual bool TestFileType() { return false; }

    void Init(const NFilePath& path);

protected:
    [[nodiscard]] const NFilePath& GetPath() const { return m_path; }

private:
    NFilePath m_path;
    std::unique_ptr<InfoParam> m_info;
};

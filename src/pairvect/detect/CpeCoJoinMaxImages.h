#pragma once
// The pixel-wise maximum of a group's images.

#include "pairvect/detect/CprocessEvent.h"

#include <vector>

class CBaseImg;

/// Sets each output pixel to the largest of the inputs' pixels there (all of the output's size).
/// Running it without an input throws std::invalid_argument.
class CpeCoJoinMaxImages : public CprocessEvent
{
public:
    CpeCoJoinMaxImages(std::vector<CBaseImg*> inputs, CBaseImg* output);

protected:
    Outcome Execute() override;

private:
    std::vector<CBaseImg*> m_inputs;
    CBaseImg* m_output;
};

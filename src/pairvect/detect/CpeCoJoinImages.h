#pragma once
// The pixel-wise mean of a group's images.

#include "pairvect/detect/CprocessEvent.h"

#include <vector>

class CBaseImg;

/// Sets each output pixel to the mean of the inputs' pixels there (all of the output's size),
/// computed in double and converted by the output (a 16-bit output truncates: 1 and 2 give 1).
/// Stops the chain on a stop request.
class CpeCoJoinImages : public CprocessEvent
{
public:
    CpeCoJoinImages(std::vector<CBaseImg*> inputs, CBaseImg* output, IPairvectJob* owner);

protected:
    Outcome Execute() override;

private:
    std::vector<CBaseImg*> m_inputs;
    CBaseImg* m_output;
};

/*
 * Takes the maximum row by row: the first input's row is the starting value and each further input
 * can only raise it.
 */
#include "pairvect/detect/CpeCoJoinMaxImages.h"

#include "pairvect/detect/CBaseImg.h"

#include <stdexcept>

CpeCoJoinMaxImages::CpeCoJoinMaxImages(std::vector<CBaseImg*> inputs, CBaseImg* output)
    : m_inputs(std::move(inputs)), m_output(output)
{
}

CprocessEvent::Outcome CpeCoJoinMaxImages::Execute()
{
    // Needed before the loop, which reads m_inputs[0] without a test of its own.
    if (m_inputs.empty())
        throw std::invalid_argument("no image to take the maximum of");
    const int columns = m_output->GetWidth();
    std::vector<double> result(std::size_t(std::max(columns, 0)));
    std::vector<double> row(result.size());
    for (int y = 0; y < m_output->GetHeight(); ++y)
    {
        // Starting from a real row rather than 0 keeps negative pixels right: -5 and -3 give -3.
        m_inputs[0]->ReadRow(y, 0, result.data(), columns);
        for (std::size_t k = 1; k < m_inputs.size(); ++k)
        {
            m_inputs[k]->ReadRow(y, 0, row.data(), columns);
            for (std::size_t x = 0; x < row.size(); ++x)
            {
                if (result[x] <= row[x])
                    result[x] = row[x];
            }
        }
        m_output->WriteRow(y, 0, result.data(), columns);
    }
    m_output->UpdateMinMax();
    return Continue();
}

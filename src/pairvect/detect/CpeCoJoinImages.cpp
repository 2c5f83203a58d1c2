/*
 * Averages the inputs row by row, so just two rows of doubles are held however many images there
 * are.
 */
#include "pairvect/detect/CpeCoJoinImages.h"

#include "pairvect/detect/CBaseImg.h"

#include <stdexcept>

CpeCoJoinImages::CpeCoJoinImages(std::vector<CBaseImg*> inputs, CBaseImg* output,
                                 IPairvectJob* owner)
    : CprocessEvent(nullptr, owner), m_inputs(std::move(inputs)), m_output(output)
{
}

CprocessEvent::Outcome CpeCoJoinImages::Execute()
{
    if (m_inputs.empty())
        throw std::invalid_argument("no image to take the mean of");
    const int columns = m_output->GetWidth();
    const double count = double(m_inputs.size());
    std::vector<double> sums(std::size_t(std::max(columns, 0)));
    std::vector<double> row(sums.size());
    for (int y = 0; y < m_output->GetHeight(); ++y)
    {
        // The first input overwrites the sums left by the row before, so they need no clearing.
        m_inputs[0]->ReadRow(y, 0, sums.data(), columns);
        for (std::size_t k = 1; k < m_inputs.size(); ++k)
        {
            m_inputs[k]->ReadRow(y, 0, row.data(), columns);
            for (std::size_t x = 0; x < row.size(); ++x)
                sums[x] += row[x];
        }
        // Dividing once after summing keeps fractions up to the write: 3, 4 and 6 give 13 / 3 =
        // 4.33.
        for (double& value : sums)
            value /= count;
        m_output->WriteRow(y, 0, sums.data(), columns);
    }
    m_output->UpdateMinMax();
    return Continue();
}

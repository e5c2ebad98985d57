/*
 * Passes each call straight on to m_window; a picture's plane pointers and strides go as two
 * arrays in matching Y, U, V order, with no pixels copied here.
 */
#include "player/ChildWindowSink.h"

#include "media/widgets/CChildWindow.h"

void ChildWindowSink::PutYV12(const dvr::player::PlayerPicture& picture)
{
    const uint8_t* const planes[3] = {picture.y, picture.u, picture.v};
    const int strides[3] = {picture.yStride, picture.uStride, picture.vStride};
    m_window.PutYV12(planes, strides, picture.width, picture.height);
}

void ChildWindowSink::Present(const ChildOsd& osd)
{
    m_window.Present(osd);
}

void ChildWindowSink::ShowNoSignal()
{
    m_window.ShowNoSignal();
}

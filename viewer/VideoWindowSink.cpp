#include "viewer/VideoWindowSink.h"

#include "media/widgets/CChildWindow.h"

void VideoWindowSink::PutFrame(const dvr::LivePicture& picture)
{
    // A busy window or a picture it refuses drops the frame; the stream goes on.
    if (m_window)
        m_window->PutFrame(picture.planes, picture.strides, picture.width, picture.height,
                           picture.arrival);
}

void VideoWindowSink::Present(const ChildOsd& osd)
{
    if (m_window)
        m_window->Present(osd);
}

void VideoWindowSink::ShowNoSignal()
{
    if (m_window)
        m_window->ShowNoSignal();
}

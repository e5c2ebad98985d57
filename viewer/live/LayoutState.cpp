/*
 * Works out what a change of split layout or current channel does and returns it as a
 * LayoutOutcome for the caller to carry out. Layouts are laid through OnSplit, which runs the
 * shared checks and then places either one channel or a page of panes. OnSelectChannel and
 * OnChannelCheck set the current channel before calling it, because the page laid depends on that
 * channel. The visible panes and the page offset stay in members for later repaints and channel
 * boxes.
 */
#include "viewer/live/LayoutState.h"

#include "viewer/protocol/ClientCommands.h"

#include <algorithm>

namespace dvr {

namespace {

void sendMaskAndAudioOff(const ChannelFlags& shown, int channelCount, LayoutOutcome& out)
{
    out.controlMessages.push_back(channelMaskCommand(channelMask(shown, channelCount)));
    out.controlMessages.push_back(audioOffCommand());
}

// Appends what a second layout operation did to the first's outcome.
void merge(LayoutOutcome& into, LayoutOutcome&& next)
{
    // The first text wins, so two refusals in a row still show a single box.
    if (into.messageBox.empty())
        into.messageBox = std::move(next.messageBox);
    into.restartInactivityTimer |= next.restartInactivityTimer;
    into.clearVideoArea |= next.clearVideoArea;
    into.clearEventIcons |= next.clearEventIcons;
    into.refreshChannelChecks |= next.refreshChannelChecks;
    for (Message& m : next.controlMessages)
        into.controlMessages.push_back(std::move(m));
    into.tokenChannels.insert(into.tokenChannels.end(), next.tokenChannels.begin(),
                              next.tokenChannels.end());
    // The later layout replaces the earlier one, except when only the earlier one was laid; its
    // description then still matches the panes.
    if (next.applied() || !into.applied()) {
        into.result = next.result;
        into.layout = next.layout;
        into.panes = std::move(next.panes);
        into.shown = next.shown;
        into.outlines = std::move(next.outlines);
    }
}

} // namespace

ChannelFlags LayoutState::allChannels()
{
    ChannelFlags flags{};
    // Channels count from 1, so element 0 stays false.
    std::fill(flags.begin() + 1, flags.end(), true);
    return flags;
}

void LayoutState::setCurrentChannel(int channel)
{
    m_currentChannel = std::clamp(channel, 1, 16);
}

bool LayoutState::commonStart(int layout, const LayoutContext& context, LayoutOutcome& out) const
{
    // Set ahead of the checks, so an ignored or refused request restarts the timer too.
    out.restartInactivityTimer = context.logoutTime > 0;
    // Tested before recording, so a request that is ignored anyway brings up no message box.
    if (context.searching || !context.connected || !layoutAllowed(layout, context.channelCount)) {
        out.result = LayoutResult::Ignored;
        return false;
    }
    if (context.recording) {
        out.result = LayoutResult::RefusedRecording;
        out.messageBox = kNotChangeChannelWhenRecording;
        return false;
    }
    return true;
}

LayoutOutcome LayoutState::OnSplit(int layout, const LayoutContext& context)
{
    LayoutOutcome out;
    if (!commonStart(layout, context, out))
        return out;
    if (layout == 1)
        applyOneChannel(context, out);
    else
        applySplit(layout, context, out);
    return out;
}

void LayoutState::applySplit(int layout, const LayoutContext& context, LayoutOutcome& out)
{
    const int n = context.channelCount;
    out.result = LayoutResult::Applied;
    out.clearVideoArea = true;
    m_layout = layout;
    out.layout = layout;
    m_paneVisible = {};
    const int first = layoutFirstChannel(layout, m_currentChannel, n);
    // The number of channels before this page: when the page starts at channel 5 the offset is 4,
    // and PaintOutlines turns channel 6 into pane 2.
    m_pageOffset = first - 1;
    const std::vector<PaneRect> cells = layoutCells(layout);
    const int panes = layoutPaneCount(layout, n);
    for (int k = 0; k < panes; ++k) {
        const int channel = first + k;
        out.panes.push_back({channel, cells[static_cast<size_t>(k)]});
        m_paneVisible[static_cast<size_t>(channel)] = true;
        out.shown[static_cast<size_t>(channel)] = true;
        // A pane beyond the recorder's channels is still placed and marked as shown, but no block
        // is asked for it.
        if (channel <= n)
            out.tokenChannels.push_back(channel);
    }
    out.outlines = layoutOutlines(layout);
    sendMaskAndAudioOff(out.shown, n, out);
    out.refreshChannelChecks = true;
}

void LayoutState::applyOneChannel(const LayoutContext& context, LayoutOutcome& out)
{
    out.result = LayoutResult::Applied;
    out.clearVideoArea = true;
    // Only entering the view saves the layout. Saving again while already in it would store 1 and
    // lose the layout to return to.
    if (!m_oneChannelView) {
        m_prevLayout = m_layout;
        m_oneChannelView = true;
    }
    m_layout = 1;
    out.layout = 1;
    m_paneVisible = {};
    out.clearEventIcons = true;
    const int channel = m_currentChannel;
    m_paneVisible[static_cast<size_t>(channel)] = true;
    out.shown[static_cast<size_t>(channel)] = true;
    if (channel <= context.channelCount)
        out.tokenChannels.push_back(channel);
    out.panes.push_back({channel, kOneChannelPane});
    m_pageOffset = 0;
    sendMaskAndAudioOff(out.shown, context.channelCount, out);
    out.refreshChannelChecks = true;
}

LayoutOutcome LayoutState::OnSelectChannel(int index, const LayoutContext& context)
{
    LayoutOutcome out;
    if (!context.connected || index < 0 || index + 1 > context.channelCount)
        return out;
    if (context.recording) {
        out.result = LayoutResult::RefusedRecording;
        out.messageBox = kNotChangeChannelWhenRecording;
        return out;
    }
    m_currentChannel = index + 1;
    // The layout is saved before m_layout becomes 1, and the flag keeps applyOneChannel from
    // saving it again. From 16 panes, the first double-click keeps 16 in m_prevLayout and the next
    // one lays 16 again.
    if (!m_oneChannelView) {
        m_prevLayout = m_layout;
        m_oneChannelView = true;
        m_layout = 1;
        out = OnSplit(1, context);
    } else if (m_prevLayout == 1) {
        out.result = LayoutResult::Unchanged;
    } else {
        m_oneChannelView = false;
        m_layout = m_prevLayout;
        out = OnSplit(m_prevLayout, context);
    }
    // Must follow the OnSplit calls, since their result overwrites the whole outcome.
    out.clearVideoArea = true;
    return out;
}

LayoutOutcome LayoutState::OnChannelCheck(int channel, const LayoutContext& context)
{
    LayoutOutcome out;
    if (channel < 1 || channel > 16)
        return out;
    if (channel == m_currentChannel) {
        out.result = LayoutResult::Unchanged;
    } else {
        // A box beyond the recorder's channels selects the last one: box 12 with 8 channels gives
        // channel 8.
        m_currentChannel = context.channelCount > 0 ? std::min(channel, context.channelCount)
                                                    : channel;
        out = OnSplit(m_layout, context);
    }
    out.refreshChannelChecks = true;
    return out;
}

LayoutOutcome LayoutState::ViewEventChannel(const LayoutContext& context)
{
    // The split comes first so that, on entering the one-channel view, applyOneChannel saves this
    // layout as the one to return to. The merged messages keep that order, which leaves the
    // one-channel mask as the last one sent.
    LayoutOutcome out = OnSplit(layoutForChannelCount(context.channelCount), context);
    merge(out, OnSplit(1, context));
    return out;
}

LayoutOutcome LayoutState::ReapplyForDisconnect(const LayoutContext& context)
{
    return OnSplit(layoutForChannelCount(context.channelCount), context);
}

bool LayoutState::OnSelectAudioChannel(int index, const LayoutContext& context)
{
    if (!context.connected || index < 0 || index + 1 > context.channelCount)
        return false;
    m_currentChannel = index + 1;
    return true;
}

std::vector<Outline> LayoutState::PaintOutlines() const
{
    return paintOutlines(m_layout, m_currentChannel - m_pageOffset);
}

} // namespace dvr

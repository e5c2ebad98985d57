#pragma once
// "Sub Users": the recorder's ten sub-user accounts, one row each: user id,
// the rights to open the setup, to search, to move PTZ cameras and the
// network right, and the automatic log-out time. Update refuses ids that
// clash ("Duplicate User ID") before it waits for an answer
// (SubUserPageModel). Only an administrator's dialog shows the page.
//
// UI thread only.

#include "viewer/setup/SetupPage.h"
#include "viewer/setup/core/SubUserPageModel.h"

#include <array>

class QCheckBox;
class QComboBox;

namespace dvr::setup {

class LimitedEdit;

class CSubUser : public SetupPage {
    Q_OBJECT

public:
    struct Row {
        LimitedEdit* userId = nullptr;
        QCheckBox* setup = nullptr;
        QCheckBox* search = nullptr;
        QCheckBox* ptz = nullptr;
        QCheckBox* network = nullptr;
        QComboBox* timeout = nullptr;
    };

    explicit CSubUser(SetupContext& context, QWidget* parent = nullptr);

    void OnInitDialog() override;
    void OnUpdate() override;

    // Slot k (0..9).
    const Row& SlotRow(int k) const { return m_rows[static_cast<std::size_t>(k)]; }
    const SubUserPageModel& Model() const { return m_model; }

private:
    void TakeRows();
    void ShowRows();

    SubUserPageModel m_model;
    std::array<Row, kSubUserSlots> m_rows;
};

} // namespace dvr::setup

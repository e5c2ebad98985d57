/*
 * Lays the box out as a grid: the icon spans both text rows on the left, the texts share the
 * middle column and the button sits at the top right. Clicking the button, or pressing Enter since
 * it is the default, accepts the dialog.
 */
#include "player/CAboutDlg.h"

#include "resources/ResourceIds.h"
#include "resources/SkinPictures.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("RV_PYLO_FilePlayer ??"));
    auto* icon = new QLabel(this);
    icon->setPixmap(QPixmap::fromImage(
        dvr::ui::skinPicture(dvr::ui::SkinSet::Player, dvr::res::player::AppIcon)));
    icon->setAccessibleName(QStringLiteral("Program icon"));
    auto* name = new QLabel(QStringLiteral("RV_Pylo_FilePlayer Version 1.0"), this);
    auto* line = new QLabel(QStringLiteral("Plays, indexes and converts H.264 recordings"), this);
    m_ok = new QPushButton(QStringLiteral("??"), this);
    m_ok->setAccessibleName(QStringLiteral("OK"));
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* grid = new QGridLayout(this);
    grid->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(name, 0, 1);
    grid->addWidget(line, 1, 1);
    grid->addWidget(m_ok, 0, 2, Qt::AlignTop);
    // Ties the window to the layout's size hint, so the user cannot resize it.
    grid->setSizeConstraint(QLayout::SetFixedSize);
}

CAboutDlg::~CAboutDlg() = default;

#pragma once
// The settings rules' fixture: a loaded form over the settings fixture, and
// helpers to read and build its buss rows.

#include "settingstest.h"

#include "core/registrycontrols.h"
#include "platform/registry.h"

#include <QFile>

namespace zel::test {

class SettingsFormTest : public SettingsTest {
protected:
    settingsdlg::Form form;
    void SetUp() override {
        SettingsTest::SetUp();
        form = settingsdlg::loadForm();
    }
    void TearDown() override {
        settingsdlg::unloadForm();
        SettingsTest::TearDown();
    }
    static QStringList labels(const settingsdlg::BussRows& rows, QString settingsdlg::BussRow::*field) {
        QStringList out;
        for (const settingsdlg::BussRow& r : rows) out << r.*field;
        return out;
    }
    static settingsdlg::BussRows rowsNamed(std::initializer_list<const char*> names) {
        settingsdlg::BussRows rows;
        int k = 0;
        for (const char* n : names) {
            ++k;
            rows.push_back({QString::number(k) + u'.', QStringLiteral("Dev %1").arg(k), QString::fromLatin1(n),
                            QString::number(k), QStringLiteral("g%1").arg(k)});
        }
        return rows;
    }
    // The row of the available list with this device text.
    int avail(const QString& device) const {
        for (std::size_t i = 0; i < form.avail.size(); ++i)
            if (form.avail[i].device == device) return static_cast<int>(i);
        ADD_FAILURE() << "no device " << device.toStdString();
        return -1;
    }
    bool iniWritten() const { return QFile::exists(RegKey::filePath(registrycontrols::kGeneralKey)); }
};

}  // namespace zel::test

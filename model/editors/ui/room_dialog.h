// FrmRoom: the window "公共场室". A list of the shared rooms (name, number,
// capacity) over one RoomEditor; add, delete, import from a spreadsheet and
// "保存(&S)", which saves and closes. Opened from the home page and from the
// subject grid's room chooser ("设置场室..."), which takes renumbering() to
// carry its unsaved rows over to the new room ids. A viewer sees the list and
// is refused every change.
#pragma once

#include <QDialog>
#include <optional>

#include "model/editors/room_editor.h"

class QTableWidget;

namespace karvela::session {
class Session;
}

namespace karvela::model::ui {

class RoomDialog : public QDialog {
    Q_OBJECT
public:
    explicit RoomDialog(session::Session& session, QWidget* parent = nullptr);

    RoomEditor& editor() { return editor_; }
    QTableWidget* table() const { return lvRoom_; }
    // What the saves while the window was open did to the room ids; nullopt when
    // nothing was saved.
    const std::optional<RoomRenumbering>& renumbering() const { return renumbering_; }

    // The commands, as the buttons run them.
    void addRoom();
    void deleteRoom();
    void importRooms();
    bool saveRooms();

private:
    bool mayChange();
    void fillTable();
    void cellEdited(int row, int column);
    void selectRow(int row);

    session::Session& session_;
    RoomEditor editor_;
    QTableWidget* lvRoom_;
    std::optional<RoomRenumbering> renumbering_;
    bool filling_ = false;
};

}  // namespace karvela::model::ui

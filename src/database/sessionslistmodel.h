#pragma once

#include "idtextlistmodel.h"

// The sessions of the current competition behind cmbSessions, led by the
// all-sessions row with id 0.
class SessionsListModel final : public IdTextListModel
{
    Q_OBJECT

public:
    using IdTextListModel::IdTextListModel;

private:
    Q_DISABLE_COPY_MOVE(SessionsListModel)
};

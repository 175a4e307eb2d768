#pragma once

#include "idtextlistmodel.h"

// The competitions of the connected server, behind cmbCompetitions.
class CompetitionsListModel final : public IdTextListModel
{
    Q_OBJECT

public:
    using IdTextListModel::IdTextListModel;

private:
    Q_DISABLE_COPY_MOVE(CompetitionsListModel)
};

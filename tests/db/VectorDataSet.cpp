// The test data set's metaclass, so that messages name it as itself.
#include "VectorDataSet.h"

namespace dbtest {

QV_DEFINE_CLASS(TVectorDataSet, db::TDataSet)

} // namespace dbtest

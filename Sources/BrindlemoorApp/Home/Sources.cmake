# The repositories home: the view with its folder sidebar, status area and footer, the painted rows of
# its repository list and sidebar, and the drop zone's target.
target_sources(BrindlemoorAppViews PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/HomeDropBox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HomeDropBox.h
  ${CMAKE_CURRENT_LIST_DIR}/HomeRowDelegates.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HomeRowDelegates.h
  ${CMAKE_CURRENT_LIST_DIR}/HomeSidebar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HomeStatusArea.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HomeStatusArea.h
  ${CMAKE_CURRENT_LIST_DIR}/RepositoryListView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RepositoryListView.h
  ${CMAKE_CURRENT_LIST_DIR}/RepositoriesHomeView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RepositoriesHomeView.h
)

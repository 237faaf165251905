# Read by cpack before it packages anything: the tree's configuration
# recorded why it must not be packaged, if it must not.
if(CPACK_CONSOLELAYER_REFUSAL)
  message(FATAL_ERROR "not packaged: this build tree is ${CPACK_CONSOLELAYER_REFUSAL}; "
    "package a tree configured with -DCMAKE_BUILD_TYPE=Release or RelWithDebInfo "
    "(the default) and without sanitizers")
endif()

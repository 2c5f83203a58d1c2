// The test framework's headers: the heaviest part of every test source.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

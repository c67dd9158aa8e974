// Tests of the module are added with it.

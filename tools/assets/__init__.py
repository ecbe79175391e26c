# Generators for every picture, font and sound under res/. Each module has one
# make_* function that writes its files; make_assets.py runs them all.

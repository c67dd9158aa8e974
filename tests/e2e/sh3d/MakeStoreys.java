// A two-storey house made by Sweet Home 3D's own classes from its default
// catalogues, in the style of homes people draw: a ground floor of four
// furnished rooms (a parquet living room looking through glazed doors into
// the dining room, a tiled hall, a study), an upper floor saved hidden, as
// one is while its plan below is drawn, and a roof of tilted boxes on a
// level of its own. The observer stands in the living room looking across
// it; viewpoints are stored in the dining room and the study. Usage: java MakeStoreys OUT.sh3d [outside]   (outside: the observer
// stands out in the garden, looking at the house and its roof)
import com.eteks.sweethome3d.io.DefaultTexturesCatalog;
import com.eteks.sweethome3d.io.HomeFileRecorder;
import com.eteks.sweethome3d.model.*;

public class MakeStoreys {
    static TexturesCatalog textures = new DefaultTexturesCatalog();
    static final float P = (float) Math.PI;
    static Home home = new Home();
    static Level level;

    static HomeTexture texture(String category, String name) {
        for (TexturesCategory c : textures.getCategories())
            for (CatalogTexture t : c.getTextures())
                if (c.getName().equals(category) && t.getName().equals(name)) return new HomeTexture(t);
        throw new IllegalArgumentException("the catalogue has no texture " + name);
    }

    static HomePieceOfFurniture place(String name, float x, float y, float angle) {
        return place(name, 0, x, y, angle);
    }
    static HomePieceOfFurniture place(String name, int nth, float x, float y, float angle) {
        HomePieceOfFurniture piece = MakeFurnished.place(home, name, nth, x, y, angle);
        piece.setLevel(level);
        return piece;
    }

    static void wall(float x0, float y0, float x1, float y1, float t) {
        Wall wall = new Wall(x0, y0, x1, y1, t, level.getHeight());
        home.addWall(wall);
        wall.setLevel(level);
    }

    static Room room(float x0, float y0, float x1, float y1, int floor) {
        Room r = new Room(new float[][] {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
        r.setFloorColor(floor);
        home.addRoom(r);
        r.setLevel(level);
        return r;
    }

    // The outer walls of the 9 x 7 m house on the current level.
    static void outerWalls() {
        wall(0, 0, 900, 0, 20); wall(900, 0, 900, 700, 20);
        wall(900, 700, 0, 700, 20); wall(0, 700, 0, 0, 20);
    }

    static void groundFloor() {
        outerWalls();
        wall(550, 0, 550, 400, 10); wall(0, 400, 900, 400, 10); wall(300, 400, 300, 700, 10);
        room(0, 0, 550, 400, 0xFF907050).setFloorTexture(texture("Floor", "Wooden floor"));
        room(550, 0, 900, 400, 0xFFA08060);
        room(0, 400, 300, 700, 0xFF806040).setFloorTexture(texture("Floor", "Beige tiles"));
        room(300, 400, 900, 700, 0xFFB09070);
        // Glazed doors from the living room to the dining room and the
        // garden, doors to the hall and the study, windows all round.
        place("Double French window", 550, 200, P / 2);
        place("French window", 0, 200, P / 2);
        place("Door frame", 150, 400, 0); place("Door", 700, 400, 0); place("Door", 300, 550, P / 2);
        place("Front door", 150, 700, 0);
        place("Window", 130, 0, 0); place("Window", 420, 0, 0); place("Window", 725, 0, 0);
        place("Slider window", 900, 200, P / 2); place("Double window", 600, 700, 0);
        place("Small window", 900, 550, P / 2);
        // Living room: sofa under the windows, armchairs, coffee table,
        // bookcases, plants, a pendant lamp over the table.
        place("Sofa", 275, 60, 0); place("Armchair", 0, 100, 190, P / 2);
        place("Armchair", 1, 440, 190, -P / 2); place("Coffee table", 275, 180, 0);
        place("Bookcase", 0, 270, 375, P); place("Filled bookcase", 470, 375, P);
        place("Plant", 40, 40, 0); place("Plant", 510, 40, 0);
        place("Flowers", 275, 180, 0).setElevation(40);
        place("Pendant lamp", 275, 180, 0).setElevation(170);
        place("Floor uplight", 520, 330, 0);
        // Dining room: a table and its chairs under a pendant lamp.
        place("Table", 725, 200, P / 2);
        place("Chair", 680, 200, P / 2); place("Chair", 770, 200, -P / 2);
        place("Chair", 680, 130, P / 2); place("Chair", 770, 270, -P / 2);
        place("Flowers", 725, 200, 0).setElevation(74);
        place("Pendant lamp", 725, 200, 0).setElevation(170);
        place("Glass door cabinet", 860, 360, -P / 2); place("Plant", 860, 40, 0);
        // Hall and study.
        place("Wardrobe", 60, 440, 0); place("Plant", 260, 660, 0);
        place("Desk", 600, 650, P); place("Chair", 1, 600, 590, 0);
        place("Bookcase", 860, 600, -P / 2); place("Piano", 420, 440, 0);
        place("Lamp", 560, 650, 0).setElevation(77);
    }

    static void upperFloor() {
        outerWalls();
        wall(450, 0, 450, 700, 10);
        room(0, 0, 450, 700, 0xFF6080A0);
        room(450, 0, 900, 700, 0xFF60A080);
        place("Bed 140x190", 225, 120, 0); place("Wardrobe", 225, 670, P);
        place("Desk", 675, 60, 0); place("Bookcase", 675, 660, P);
        place("Window", 225, 0, 0); place("Window", 675, 700, P);
    }

    // Two slopes of boxes tilted 30 degrees, meeting at a ridge along the
    // house, and a chimney.
    static void roof() {
        float slope = P / 6, run = 370, depth = run / (float) Math.cos(slope);
        for (int side = 0; side < 2; side++) {
            HomePieceOfFurniture box = place("Box", 450, side == 0 ? 165 : 535, 0);
            box.setWidth(960); box.setDepth(depth); box.setHeight(12);
            box.setPitch(side == 0 ? slope : -slope);
            box.setColor(0xFF8A3A2A);
        }
        HomePieceOfFurniture chimney = place("Box", 700, 250, 0);
        chimney.setWidth(50); chimney.setDepth(50); chimney.setHeight(260);
        chimney.setColor(0xFFB0A090);
    }

    public static void main(String[] args) throws Exception {
        Level ground = new Level("Ground floor", 0, 12, 250);
        Level upper = new Level("Upper floor", 262, 12, 250);
        Level attic = new Level("Roof", 524, 12, 250);
        for (Level l : new Level[] {ground, upper, attic}) home.addLevel(l);
        level = ground; groundFloor();
        level = upper; upperFloor();
        level = attic; roof();
        home.setSelectedLevel(ground);
        upper.setViewable(false);
        ObserverCamera observer = home.getObserverCamera();
        if (args.length > 1 && args[1].equals("outside")) {
            observer.setX(1500); observer.setY(1450); observer.setZ(500);
            observer.setYaw(P * 0.75f); observer.setPitch(0.35f);
        } else {
            observer.setX(60); observer.setY(370); observer.setZ(170);
            observer.setYaw(P * 1.25f); observer.setPitch(0.1f);
        }
        home.setCamera(observer);
        home.setStoredCameras(java.util.Arrays.asList(
            MakeFurnished.viewpoint(observer, "Dining", 590, 50, 5.64f),
            MakeFurnished.viewpoint(observer, "Study", 880, 680, 1.98f)));
        new HomeFileRecorder(0, false, null, false, true).writeHome(home, args[0]);
    }
}

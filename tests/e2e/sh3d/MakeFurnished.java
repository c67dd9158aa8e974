// A furnished flat made by Sweet Home 3D's own classes from its default
// catalogue, in the style of homes people draw: four rooms, doors and
// windows, curtains, sofas and armchairs, bookcases, a piano, plants,
// flowers, pendant and floor lamps (docs/before-after.md's furnished home,
// 80,006 triangles), with the observer in the living room and viewpoints
// stored in the bedroom and the dining room. Usage: java MakeFurnished OUT.sh3d
import com.eteks.sweethome3d.io.DefaultFurnitureCatalog;
import com.eteks.sweethome3d.io.HomeFileRecorder;
import com.eteks.sweethome3d.model.*;

public class MakeFurnished {
    static FurnitureCatalog catalog = new DefaultFurnitureCatalog();

    static CatalogPieceOfFurniture find(String name, int nth) {
        int seen = 0;
        for (FurnitureCategory category : catalog.getCategories())
            for (CatalogPieceOfFurniture piece : category.getFurniture())
                if (piece.getName().equals(name) && seen++ == nth) return piece;
        throw new IllegalArgumentException("the catalogue has no " + name);
    }

    static HomePieceOfFurniture place(Home home, String name, float x, float y, float angle) {
        return place(home, name, 0, x, y, angle);
    }
    static HomePieceOfFurniture place(Home home, String name, int nth, float x, float y, float angle) {
        CatalogPieceOfFurniture from = find(name, nth);
        HomePieceOfFurniture piece = from instanceof DoorOrWindow
            ? new HomeDoorOrWindow((DoorOrWindow) from) : new HomePieceOfFurniture(from);
        piece.setX(x);
        piece.setY(y);
        piece.setAngle(angle);
        home.addPieceOfFurniture(piece);
        return piece;
    }

    static void wall(Home home, float x0, float y0, float x1, float y1, float t) {
        home.addWall(new Wall(x0, y0, x1, y1, t, 250));
    }

    // A viewpoint the designer stores: the observer's eye elsewhere.
    static Camera viewpoint(ObserverCamera observer, String name, float x, float y, float yaw) {
        Camera camera = observer.clone();
        camera.setName(name);
        camera.setX(x);
        camera.setY(y);
        camera.setZ(170);
        camera.setYaw(yaw);
        camera.setPitch(0.15f);
        return camera;
    }

    public static void main(String[] args) throws Exception {
        Home home = new Home();
        float P = (float) Math.PI;
        // Outer walls of a 10 x 8 m flat, inner walls making four rooms.
        wall(home, 0, 0, 1000, 0, 20); wall(home, 1000, 0, 1000, 800, 20);
        wall(home, 1000, 800, 0, 800, 20); wall(home, 0, 800, 0, 0, 20);
        wall(home, 500, 0, 500, 800, 10); wall(home, 0, 400, 1000, 400, 10);
        float[][][] rooms = {{{0,0},{500,0},{500,400},{0,400}}, {{500,0},{1000,0},{1000,400},{500,400}},
                             {{0,400},{500,400},{500,800},{0,800}}, {{500,400},{1000,400},{1000,800},{500,800}}};
        int[] floors = {0xFF907050, 0xFFA08060, 0xFF806040, 0xFFB09070};
        for (int i = 0; i < 4; i++) { Room r = new Room(rooms[i]); r.setFloorColor(floors[i]); home.addRoom(r); }
        // Doors between the rooms, windows in the outer walls.
        place(home, "Door", 250, 400, 0); place(home, "Door", 750, 400, 0);
        place(home, "Door", 500, 200, P / 2); place(home, "Door", 500, 600, P / 2);
        place(home, "Front door", 250, 800, 0);
        place(home, "Window", 150, 0, 0); place(home, "Window", 850, 0, 0);
        place(home, "Double window", 1000, 200, P / 2); place(home, "Double window", 1000, 600, P / 2);
        place(home, "French window", 0, 600, P / 2); place(home, "Small window", 650, 800, 0);
        // Living room (top left): sofas, armchairs, coffee table, bookcases, plants, lamps.
        place(home, "Sofa", 0, 250, 60, 0); place(home, "Armchair", 0, 90, 180, P / 2);
        place(home, "Armchair", 1, 400, 180, -P / 2); place(home, "Coffee table", 250, 180, 0);
        place(home, "Bookcase", 0, 30, 60, P / 2); place(home, "Filled bookcase", 440, 30, 0);
        place(home, "Plant", 40, 360, 0); place(home, "Plant", 460, 360, 0);
        place(home, "Flowers", 250, 180, 0).setElevation(40);
        place(home, "Floor uplight", 30, 40, 0); place(home, "Pendant lamp", 250, 200, 0).setElevation(170);
        place(home, "Flat TV", 250, 380, P); place(home, "TV unit", 380, 370, P);
        place(home, "Frame", 150, 12, 0).setElevation(140); place(home, "Frame", 350, 12, 0).setElevation(140);
        place(home, "Curtains", 150, 25, 0);
        // Dining (top right): round table, chairs, flowers, dresser, plants.
        place(home, "Round table", 750, 200, 0);
        for (int i = 0; i < 4; i++) {
            double a = i * Math.PI / 2;
            place(home, "Chair", 750 + (float) (80 * Math.cos(a)), 200 + (float) (80 * Math.sin(a)), (float) (a + Math.PI / 2) );
        }
        place(home, "Flowers", 750, 200, 0).setElevation(74);
        place(home, "Dresser", 750, 30, 0); place(home, "Plant", 960, 40, 0); place(home, "Plant", 540, 360, 0);
        place(home, "Lamp", 660, 30, 0).setElevation(65); place(home, "Pendant lamp", 750, 200, 0).setElevation(170);
        place(home, "Glass door cabinet", 970, 360, -P / 2);
        // Bedroom (bottom left): bed, bedside tables, lamps, wardrobe, flowers.
        place(home, "Bed 140x190", 250, 690, P); place(home, "Bedside table", 140, 770, P);
        place(home, "Bedside table", 360, 770, P); place(home, "Lamp", 140, 770, 0).setElevation(50);
        place(home, "Lamp", 360, 770, 0).setElevation(50); place(home, "Wardrobe", 60, 440, 0);
        place(home, "Chest", 400, 440, 0); place(home, "Flowers", 400, 440, 0).setElevation(80);
        place(home, "Plant", 460, 760, 0);
        // Study (bottom right): desk, chair, bookcases, laptop, piano, plant.
        place(home, "Desk", 750, 750, P); place(home, "Chair", 1, 750, 690, 0);
        place(home, "Laptop", 750, 750, P).setElevation(77); place(home, "Work lamp", 700, 760, P).setElevation(77);
        place(home, "Bookcase", 560, 600, P / 2); place(home, "Filled bookcase", 960, 600, -P / 2);
        place(home, "Piano", 750, 440, 0); place(home, "Plant", 960, 760, 0); place(home, "Flowers", 560, 760, 0);
        place(home, "Armchair", 1, 850, 550, P);
        ObserverCamera observer = home.getObserverCamera();
        observer.setX(450); observer.setY(350); observer.setYaw((float) (Math.PI * 0.75)); observer.setPitch(0.15f);
        home.setCamera(observer);
        home.setStoredCameras(java.util.Arrays.asList(
            viewpoint(observer, "Bedroom", 480, 420, (float) (Math.PI / 4)),
            viewpoint(observer, "Dining", 560, 60, 5.38f)));
        new HomeFileRecorder(0, false, null, false, true).writeHome(home, args[0]);
    }
}
